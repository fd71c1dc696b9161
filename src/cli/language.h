#pragma once

#include <string>
#include <string_view>

namespace vx {

enum class Language { Japanese, English };

// The window's language: `option` ("ja" or "en", from --lang) wins; otherwise the locale for
// messages (LC_ALL, else LC_MESSAGES, else LANG, the first one set and not empty): Japanese
// for "ja…", for "C" and "POSIX" (also "C.UTF-8") and when none is set, English for any other.
Language ChooseLanguage(std::string_view option, const char* lcAll, const char* lcMessages,
                        const char* lang);

// The same from the process's environment.
Language LanguageNow(std::string_view option);

}  // namespace vx
