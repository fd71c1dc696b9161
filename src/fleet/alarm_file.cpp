#include "fleet/alarm_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vx {

namespace {

constexpr const char* kWarnKey = "warn_usv_h";
constexpr const char* kAlarmKey = "alarm_usv_h";
constexpr double kMaxUsvH = 1e6;

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

}  // namespace

std::string AlarmFilePath(const std::string& settingsFilePath) {
    std::string base = settingsFilePath;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".ini") == 0)
        base.resize(base.size() - 4);
    return base + "-alarms.ini";
}

bool ParseUsvH(const std::string& text, double* value) {
    double v = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0.0 ||
        v > kMaxUsvH)
        return false;
    *value = v;
    return true;
}

AlarmLevels LoadAlarmLevels(const std::string& path) {
    AlarmLevels levels;
    std::ifstream in(path);
    std::string line;
    for (int lines = 0; lines < 100 && std::getline(in, line); ++lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        double v = 0.0;
        if (!ParseUsvH(line.substr(eq + 1), &v)) continue;
        if (key == kWarnKey) levels.warnUsvH = v;
        if (key == kAlarmKey) levels.alarmUsvH = v;
    }
    return levels;
}

bool SaveAlarmLevels(const std::string& path, const AlarmLevels& levels, std::string* error) {
    if (levels.warnUsvH <= 0.0 && levels.alarmUsvH <= 0.0) {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        *error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = "[ALARM]\n" + std::string(kWarnKey) + "=" + Number(levels.warnUsvH) +
                             "\n" + kAlarmKey + "=" + Number(levels.alarmUsvH) + "\n";
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());  // a leftover of a save that was cut short, or a planted link
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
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
