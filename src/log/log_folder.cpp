/*
 * Builds the names of the dated log folder and its log file from values passed in; only
 * CreateLogFolder touches the disk.
 */
#include "log/log_folder.h"

#include <sys/stat.h>

#include <cstdio>

namespace vx {

std::string LogFolderPath(const std::string& programFolder, const LocalTime& t) {
    char name[64];
    // 15 August 2012 gives "gc20120815"; the zero padding makes names sort by date.
    std::snprintf(name, sizeof name, "gc%d%02d%02d", t.year, t.month, t.day);
    return programFolder + name;
}

std::string CreateLogFolder(const std::string& programFolder, const LocalTime& t) {
    std::string path = LogFolderPath(programFolder, t);
    ::mkdir(path.c_str(), 0777);
    return path;
}

std::string LogBaseName(std::string_view deviceTag, const LocalTime& t) {
    char time[32];
    // 09:05:07 gives "-090507", so tag "A" makes "gc-A-090507".
    std::snprintf(time, sizeof time, "-%02d%02d%02d", t.hour, t.minute, t.second);
    std::string name = "gc-";
    name.append(deviceTag);
    name += time;
    return name;
}

std::string LogFilePath(const std::string& logFolder, const std::string& baseName) {
    return logFolder + "/" + baseName + ".txt";
}

}  // namespace vx
