/*
 * Reads and writes the warning and alarm dose levels as a small INI file. LoadAlarmLevels goes
 * through the file line by line, and a line it cannot understand is described in the problem list
 * and skipped, so one bad line does not cost the others. SaveAlarmLevels writes a temporary file
 * and renames it into place, or removes the file when both levels are off. ParseLevel checks
 * numbers for the file and for ParseUsvH, which differ only in the notation they accept.
 */
#include "fleet/alarm_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "log/one_line_text.h"
#include "settings/settings_file_io.h"

namespace vx {

namespace {

constexpr const char* kWarnKey = "warn_usv_h";
constexpr const char* kAlarmKey = "alarm_usv_h";
constexpr double kMaxUsvH = 1e6;
// Two levels take a few dozen bytes; anything near this is no alarm file.
constexpr size_t kMaxAlarmFileBytes = 64u << 10;

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A piece of the file in a message: one line, at most 40 bytes.
std::string Quoted(std::string_view text) {
    const bool cut = text.size() > 40;
    return "\"" + OneLineText(text.substr(0, 40)) + (cut ? "...\"" : "\"");
}

std::string Number(double v) {
    // Six significant digits; 1000000 comes out as "1e+06", which loading accepts because it reads
    // exponents.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

bool ParseLevel(const std::string& text, std::chars_format format, double* value) {
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, format);
    // The whole text must be used up: "0,5" stops at the comma and fails. from_chars also reads
    // "inf" and "nan", so finiteness is checked; on failure *value stays untouched.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0.0 ||
        v > kMaxUsvH)
        return false;
    *value = v;
    return true;
}

}  // namespace

std::string AlarmFilePath(const std::string& settingsFilePath) {
    std::string base = settingsFilePath;
    // "meter.ini" gives "meter-alarms.ini", while "meter.conf" gives "meter.conf-alarms.ini".
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".ini") == 0)
        base.resize(base.size() - 4);
    return base + "-alarms.ini";
}

bool ParseUsvH(const std::string& text, double* value) {
    // Fixed notation stops at the "e" of "5e-1", so exponents are refused here.
    return ParseLevel(text, std::chars_format::fixed, value);
}

AlarmLevels LoadAlarmLevels(const std::string& path, std::vector<std::string>* problems) {
    AlarmLevels levels;
    auto tell = [&](const std::string& what) {
        if (problems) problems->push_back(what);
    };
    const SmallFile file = ReadSmallFile(path, kMaxAlarmFileBytes);
    if (!file.bytes) {
        if (!file.missing) tell("cannot be read: " + file.reason);
        return levels;
    }
    bool inAlarm = true;  // keys before any section count, as the window has always written
    // The views taken below point into file.bytes, so file must outlive the loop.
    std::string_view rest = *file.bytes;
    // Counts blank and comment lines as well, so the number matches an editor's.
    for (int number = 1; !rest.empty(); ++number) {
        const size_t end = rest.find('\n');
        const std::string_view line = Trimmed(rest.substr(0, end));
        // Drops the newline too; a last line without one empties rest and ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const std::string at = "line " + std::to_string(number) + ": ";
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // The whole trimmed line is compared: "[Alarm]" matches, "[alarm] ; note" does not.
            inAlarm = Lowered(line) == "[alarm]";
            if (!inAlarm)
                tell(at + "the section " + Quoted(line) + " is not [ALARM]; its keys are not read");
            continue;
        }
        if (!inAlarm) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            tell(at + Quoted(line) + " is not key=value");
            continue;
        }
        const std::string key = Lowered(Trimmed(line.substr(0, eq)));
        const std::string value(Trimmed(line.substr(eq + 1)));
        if (key != kWarnKey && key != kAlarmKey) {
            tell(at + "unknown key " + Quoted(key) + " (the keys are warn_usv_h and alarm_usv_h)");
            continue;
        }
        // A value that fails leaves the level as it was; of repeated keys the last valid one wins.
        double v = 0.0;
        // As an INI user writes a number: an exponent too ("5e-1").
        if (!ParseLevel(value, std::chars_format::general, &v)) {
            tell(at + key + " = " + Quoted(value) +
                 " is not a number of uSv/h from 0 to 1000000 (the decimal point is \".\")");
            continue;
        }
        (key == kWarnKey ? levels.warnUsvH : levels.alarmUsvH) = v;
    }
    return levels;
}

bool SaveAlarmLevels(const std::string& path, const AlarmLevels& levels, std::string* error) {
    if (levels.warnUsvH <= 0.0 && levels.alarmUsvH <= 0.0) {
        // A file that is already gone counts as removed.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        *error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = "[ALARM]\n" + std::string(kWarnKey) + "=" + Number(levels.warnUsvH) +
                             "\n" + kAlarmKey + "=" + Number(levels.alarmUsvH) + "\n";
    // In the same directory, so rename can swap it in as one step and a reader finds the old file
    // or the new one, not half of one.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());  // a leftover of a save that was cut short, or a planted link
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // A short write counts as failure, and fsync puts the data on disk before the rename makes it
    // the live file.
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    // Saved here since close may change errno.
    const int writeErrno = errno;
    ::close(fd);
    // rename replaces a link at `path` itself, never the file it points to.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace vx
