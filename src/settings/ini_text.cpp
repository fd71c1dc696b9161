#include "settings/ini_text.h"

#include <algorithm>
#include <limits>

namespace vx {

namespace {

// A stray CR (a line that ended in CR CR LF) counts as a blank too.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A CP932 lead byte: the byte after it belongs to the same character and may look like ASCII.
bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(a[i]))) {
            // Both bytes of a double-byte character compare exactly.
            if (a[i] != b[i]) return false;
            if (++i < a.size() && a[i] != b[i]) return false;
            continue;
        }
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

enum class LineKind { Other, Section, Key };

struct Line {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
    size_t equals = 0;       // position of "=" in a key line
};

Line Classify(std::string_view text) {
    Line line;
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';' || t.front() == '#') return line;
    if (t.front() == '[') {
        // "]" can be the second byte of a double-byte character: step over those.
        for (size_t i = 1; i < t.size(); ++i) {
            if (IsLeadByte(static_cast<unsigned char>(t[i]))) {
                ++i;
                continue;
            }
            if (t[i] == ']') {
                line.kind = LineKind::Section;
                line.name = Trim(t.substr(1, i - 1));
                return line;
            }
        }
        return line;
    }
    // "=" (0x3D) is never the second byte of a double-byte character.
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = LineKind::Key;
    line.name = Trim(text.substr(0, eq));
    line.value = Trim(text.substr(eq + 1));
    line.equals = eq;
    return line;
}

// The position of the key's line and of the end of the first section of that name.
struct Found {
    std::optional<size_t> keyLine;
    std::optional<size_t> sectionInsertAt;  // after the section's last key (or its header)
};

Found Find(const IniText& ini, std::string_view section, std::string_view key) {
    Found found;
    bool inSection = false;
    bool inFirstSection = false;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const Line line = Classify(ini.lines[i]);
        if (line.kind == LineKind::Section) {
            inSection = SameName(line.name, section);
            inFirstSection = inSection && !found.sectionInsertAt;
            if (inFirstSection) found.sectionInsertAt = i + 1;
            continue;
        }
        if (!inSection || line.kind != LineKind::Key) continue;
        if (inFirstSection) found.sectionInsertAt = i + 1;
        if (SameName(line.name, key)) {
            found.keyLine = i;
            return found;
        }
    }
    return found;
}

}  // namespace

IniText ParseIni(std::string_view bytes) {
    IniText ini;
    while (!bytes.empty()) {
        const size_t nl = bytes.find('\n');
        std::string_view line = bytes.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ini.lines.emplace_back(line);
        if (nl == std::string_view::npos) break;
        bytes.remove_prefix(nl + 1);
    }
    return ini;
}

std::string SerializeIni(const IniText& ini) {
    size_t size = 0;
    for (const std::string& line : ini.lines) size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const std::string& line : ini.lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::optional<std::string_view> IniValue(const IniText& ini, std::string_view section,
                                         std::string_view key) {
    const Found found = Find(ini, section, key);
    if (!found.keyLine) return std::nullopt;
    return Classify(ini.lines[*found.keyLine]).value;
}

std::optional<int32_t> ParseProfileInt(std::string_view value) {
    value = Trim(value);
    const bool negative = !value.empty() && value.front() == '-';
    if (negative) value.remove_prefix(1);
    int64_t magnitude = 0;
    size_t digits = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '9'; ++digits) {
        magnitude = magnitude * 10 + (value[digits] - '0');
        if (magnitude > kLimit) magnitude = kLimit;  // held, so long digit runs cannot overflow
    }
    if (digits == 0) return std::nullopt;
    if (negative) return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(std::min<int64_t>(magnitude, kLimit - 1));
}

int32_t IniInt(const IniText& ini, std::string_view section, std::string_view key,
               int32_t fallback) {
    const std::optional<std::string_view> text = IniValue(ini, section, key);
    if (!text) return fallback;
    return ParseProfileInt(*text).value_or(fallback);
}

void SetIniValue(IniText& ini, std::string_view section, std::string_view key,
                 std::string_view value) {
    const Found found = Find(ini, section, key);
    if (found.keyLine) {
        std::string& line = ini.lines[*found.keyLine];
        line.resize(Classify(line).equals + 1);
        line += value;
        return;
    }
    std::string keyLine(key);
    keyLine += '=';
    keyLine += value;
    if (found.sectionInsertAt) {
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(*found.sectionInsertAt),
                         std::move(keyLine));
        return;
    }
    ini.lines.push_back("[" + std::string(section) + "]");
    ini.lines.push_back(std::move(keyLine));
}

}  // namespace vx
