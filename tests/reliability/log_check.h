#pragma once

#include <string>
#include <string_view>

namespace vx::reliability {

// What a measurement log holds, read as the sequence of its records.
struct LogCheck {
    bool whole = false;   // every byte belongs to a record ending in CR LF and a zero byte
    std::string problem;  // why not, with the byte offset
    int records = 0;
    int fiveMinuteRecords = 0;
    int tenRunRecords = 0;
    int summaries = 0;  // Stop or Break totals records
    bool endsWithStop = false;
    bool startsWithHeader = false;  // title, file-name and settings records first
    int recordsBeforeSummary = 0;   // records before the first partial-block or average record
};

// Checks the bytes of one log file (CP932, as written).
LogCheck CheckLogBytes(std::string_view bytes);

// How many leading records of `log` are byte for byte those of `reference`; both must be whole.
int CommonLeadingRecords(std::string_view log, std::string_view reference);

// "N records (3 header, A 5-minute, B 10-run, C summaries), whole[, ends with Stop]" or the
// problem.
std::string Describe(const LogCheck& check);

}  // namespace vx::reliability
