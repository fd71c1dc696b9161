#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// An INI text as its lines (CP932 bytes, line ends removed), edited in place so that a save keeps
// every line it does not set. Names are CP932 bytes too; they match without regard to ASCII case,
// and blanks around names and values do not count.
//
// A section line is "[name]"; a key line is "key=value"; lines starting with ";" or "#" are
// comments; every other line is kept and otherwise ignored. A key before any section belongs to
// none. With a section or key given twice, the first in the file is the one read and set.
struct IniText {
    std::vector<std::string> lines;
};

// Either line end is read (CR LF or LF).
IniText ParseIni(std::string_view bytes);

// Every line ends in CR LF.
std::string SerializeIni(const IniText& ini);

// The value text of a key, blanks around it removed; nothing when the section or key is missing.
std::optional<std::string_view> IniValue(const IniText& ini, std::string_view section,
                                         std::string_view key);

// A value read as an integer: an optional minus sign and the digits up to the first other
// character, held to the 32-bit range. A value with no digits counts as missing.
std::optional<int32_t> ParseProfileInt(std::string_view value);

// The integer of a key, or `fallback` when the section or key is missing or holds no number.
int32_t IniInt(const IniText& ini, std::string_view section, std::string_view key,
               int32_t fallback);

// Sets a key's value. An existing key keeps its line's place and its text before "="; a new key
// goes after the last key of its section, a new section (with the key) at the end of the text.
void SetIniValue(IniText& ini, std::string_view section, std::string_view key,
                 std::string_view value);

}  // namespace vx
