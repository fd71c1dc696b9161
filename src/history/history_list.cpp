/*
 * Finds the CSV files of earlier measurements in day folders and sums each one up for a list.
 * ListPastMeasurements walks the two folder levels with Entries and gives each path to
 * ReadPastMeasurement, which parses the data file, reads the head of the log beside it and passes
 * both to SummariseMeasurement. The helpers answer a failure with an empty result, so a lacking
 * log or an odd name costs one field and not the whole entry.
 */
#include "history/history_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "log/cp932.h"

namespace vx {

namespace {

constexpr size_t kLogHeadBytes = 4096;  // the log's header holds the device's name

std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/d/gc20261222/x.csv" has its last slash at 13 and the one before at 2, which gives the 10
// characters from 3. "x.csv" and "/x.csv" have no named folder and give an empty text; the test
// for slash 0 also keeps slash - 1 from wrapping round.
std::string FolderName(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    const size_t before = path.rfind('/', slash - 1);
    return path.substr(before == std::string::npos ? 0 : before + 1,
                       slash - (before == std::string::npos ? 0 : before + 1));
}

bool AllDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "gc20261222" and "gc-LineIn(U-093000.csv" give "2026-12-22 09:30:00"; empty when they do not
// have that form.
std::string StartFromNames(const std::string& folder, const std::string& file) {
    if (folder.size() != 10 || folder.compare(0, 2, "gc") != 0 || !AllDigits(folder.substr(2)))
        return {};
    // The time is counted from the end because the tag before it varies in length. 14 is the
    // shortest name, "gc-" and "-HHMMSS.csv" with no tag between, and keeps every position below
    // in range.
    if (file.size() < 14 || file.compare(file.size() - 4, 4, ".csv") != 0) return {};
    const std::string hms = file.substr(file.size() - 10, 6);
    if (!AllDigits(hms) || file[file.size() - 11] != '-') return {};
    return folder.substr(2, 4) + "-" + folder.substr(6, 2) + "-" + folder.substr(8, 2) + " " +
           hms.substr(0, 2) + ":" + hms.substr(2, 2) + ":" + hms.substr(4, 2);
}

// The tag between "gc-" and "-HHMMSS.csv".
std::string TagFromName(const std::string& file) {
    if (file.size() < 14 || file.compare(0, 3, "gc-") != 0) return {};
    // 14 is 3 for "gc-" and 11 for the tail: "gc-Mic-093000.csv" has 17 characters, so 3 are
    // taken. The tail is only counted here, not checked.
    return file.substr(3, file.size() - 14);
}

// The text after "入力デバイス：" in the log's settings record, up to its line end.
std::string DeviceFromLog(const std::string& logBytes) {
    // The key goes into the log's encoding, so the search runs on the raw bytes and only the name
    // found is converted back.
    const std::string key = ToCp932("入力デバイス：");
    const size_t at = logBytes.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    // The explicit length 3 puts the NUL into the set; a plain literal would end before it.
    // Without a line end the name runs to the end of the bytes held.
    const size_t end = logBytes.find_first_of(std::string("\r\n\0", 3), from);
    return FromCp932(logBytes.substr(from, end == std::string::npos ? end : end - from));
}

// The first bytes of a plain file, never waiting on a pipe; empty when there is none.
std::string ReadHead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string bytes;
    // The type is asked of the open descriptor, not of the path, so it belongs to the very file
    // that is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(kLogHeadBytes);
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        // Shrinks to what was read: a short log keeps its length, a failed read gives an empty
        // text.
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    ::close(fd);
    return bytes;
}

bool EndsWith(const std::string& name, std::string_view end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The data files of a folder; the tables beside them (blocks, runs, coincidences) are not
// measurements.
std::vector<std::string> Entries(const std::string& folder, bool folders) {
    // `folder` must end in "/", since names are joined to it directly. A folder that cannot be
    // opened counts as empty, and names come in the order readdir gives them.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, 2, "gc") != 0) continue;
        struct stat st {};
        // stat follows symbolic links, so a linked day folder or data file is listed like a real
        // one; an entry it fails on is skipped.
        if (::stat((folder + name).c_str(), &st) != 0) continue;
        if (folders ? S_ISDIR(st.st_mode)
                    : (!S_ISDIR(st.st_mode) && EndsWith(name, ".csv") &&
                       !EndsWith(name, "-blocks.csv") && !EndsWith(name, "-runs.csv") &&
                       !EndsWith(name, "-coincidence.csv")))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

std::string DurationText(int minutes) {
    char text[32];
    if (minutes >= 60)
        std::snprintf(text, sizeof text, "%d h %02d min", minutes / 60, minutes % 60);
    else
        std::snprintf(text, sizeof text, "%d min", minutes);
    return text;
}

PastMeasurement SummariseMeasurement(DataFile data, const std::string& logBytes) {
    PastMeasurement m;
    m.dataPath = data.path;
    const std::string file = FileName(data.path);
    m.startText = StartFromNames(FolderName(data.path), file);
    m.device = DeviceFromLog(logBytes);
    if (m.device.empty()) m.device = TagFromName(file);
    m.minutes = static_cast<int>(data.rows.size());
    double cpm = 0, usv = 0;
    for (const DataRow& r : data.rows) {
        cpm += r.cpm;
        usv += r.usvH;
    }
    // Without rows the means and startUtc stay 0, and nothing is divided by zero.
    if (!data.rows.empty()) {
        m.meanCpm = cpm / static_cast<double>(data.rows.size());
        m.meanUsvH = usv / static_cast<double>(data.rows.size());
        // The first row is the end of the first minute.
        m.startUtc = data.rows.front().time.utcSeconds - 60;
        // The names did not give a start, so it comes from the row, in the writer's local time: a
        // first row at 09:31:00 gives 09:30:00.
        if (m.startText.empty()) {
            FileTime start = data.rows.front().time;
            start.utcSeconds -= 60;
            m.startText = start.LocalText();
        }
    }
    m.problems = data.problems;
    // Must come last, as everything above still reads `data`. The problems are copied before it,
    // so m.data keeps its own.
    m.data = std::move(data);
    return m;
}

PastMeasurement ReadPastMeasurement(const std::string& dataPath) {
    const bool csv = dataPath.size() > 4 && dataPath.compare(dataPath.size() - 4, 4, ".csv") == 0;
    const std::string log = csv ? dataPath.substr(0, dataPath.size() - 4) + ".txt" : std::string();
    return SummariseMeasurement(ReadDataFile(dataPath),
                                log.empty() ? std::string() : ReadHead(log));
}

std::vector<PastMeasurement> ListPastMeasurements(const std::string& dataFolder,
                                                  const std::atomic<bool>* stop) {
    std::string root = dataFolder;
    // Entries needs the slash. An empty folder name is left empty and gives an empty list, not the
    // root directory.
    if (!root.empty() && root.back() != '/') root += '/';
    std::vector<PastMeasurement> list;
    for (const std::string& day : Entries(root, true)) {
        const std::string folder = root + day + "/";
        for (const std::string& name : Entries(folder, false)) {
            // A stop drops what was gathered so far, so the caller gets an empty list and never a
            // partial one.
            if (stop && *stop) return {};
            list.push_back(ReadPastMeasurement(folder + name));
        }
    }
    // Newest first: by the start as written (the names sort by day and time), then the rows.
    std::stable_sort(list.begin(), list.end(),
                     [](const PastMeasurement& a, const PastMeasurement& b) {
                         // The text has fixed width from year down to second, so comparing
                         // characters compares times; an empty text sorts last. startUtc takes no
                         // part. Equal starts fall back to the path, which makes the result
                         // independent of the directory's order.
                         if (a.startText != b.startText) return a.startText > b.startText;
                         return a.dataPath > b.dataPath;
                     });
    return list;
}

}  // namespace vx
