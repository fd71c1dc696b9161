#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/data_file_format.h"

namespace vx {

// A moment as the data file writes it: ISO 8601 with the writer's offset from UTC.
struct FileTime {
    int64_t utcSeconds = 0;  // since 1970-01-01 00:00:00 UTC
    int offsetMinutes = 0;   // local time = UTC + offset
    // "YYYY-MM-DD HH:MM:SS" in the writer's local time.
    std::string LocalText() const;
};

// One closed minute.
struct DataRow {
    FileTime time;
    int minute = 0;
    int64_t counts = 0;
    double cpm = 0, cpmLow = 0, cpmHigh = 0;
    std::optional<double> cpmDeadTimeCorrected;  // empty where the correction diverges
    double usvH = 0, usvHLow = 0, usvHHigh = 0;
    double gapSeconds = 0;  // sound that never reached the program inside the minute (0: none)
};

// What could not be read; the window words it in its language.
struct DataProblem {
    enum class Kind {
        CannotOpen,  // detail: the system's reason
        NotPlainFile,
        TooLarge,
        Empty,
        NotDataFile,   // detail: the first line
        NewerColumns,  // count: columns this version does not know
        CutShort,      // the last line, where the file ends
        TooFewColumns,
        TooManyColumns,
        BadTime,    // detail: the text
        BadNumber,  // detail: the column and its text
        NoRows,
        LineTooLong,  // a line far longer than any row (only its start was looked at)
        More,         // count: problems not listed one by one
    };
    Kind kind;
    size_t line = 0;  // 1 is the first line
    size_t count = 0;
    std::string detail;
    bool operator==(const DataProblem&) const = default;
};

// What could be read of a data file, and what could not.
struct DataFile {
    std::string path;
    std::vector<DataRow> rows;          // in the file's order
    std::vector<DataProblem> problems;  // empty: read whole
    bool readable = false;              // opened and recognised as a data file
};

// "2026-01-02T03:05:05+00:00" (also "Z", "+0900"); nothing for anything else.
std::optional<FileTime> ParseFileTime(std::string_view text);

// Reads without ever writing: a file cut short, empty, edited by hand or from a newer version
// (more columns) gives the rows that are whole and says what was left out. A row with a number
// that is no finite number ("inf", "nan") is left out and said. Only the rows are kept, never
// the file's bytes: memory follows the rows, whatever else the file holds.
DataFile ParseDataFile(std::string_view bytes, std::string path = {});
DataFile ReadDataFile(const std::string& path);

}  // namespace vx
