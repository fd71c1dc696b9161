#pragma once

#include <QString>
#include <string_view>

namespace vx {

// Every text the program shows is written in the tables as the program's own (Japanese) text and
// translated here through Qt's translation system, context "Vextrion"; with no translator
// installed (Japanese) the text comes back byte for byte.
inline constexpr const char* kTextContext = "Vextrion";

QString UiText(std::string_view source);

// A message that may end in a code (" (400)") or carry a detail after ": ": the text is
// translated whole when it can be, otherwise the part before the code or the detail is.
QString UiMessage(std::string_view text);

// Loads the English texts (compiled into the program) for the whole application; false when
// they cannot be loaded. English stays until the program ends.
bool InstallEnglishTexts();
bool EnglishTextsInstalled();
// Back to the program's own texts (for tests that show both languages in one process).
void RemoveEnglishTexts();

}  // namespace vx
