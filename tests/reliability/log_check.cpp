/*
 * Cuts a measurement log into records and counts the kinds it holds by marks inside them.
 * SplitRecords does the cutting and stops at the first broken record; CheckLogBytes then looks for
 * the marks, and Describe turns its result into one line. CommonLeadingRecords compares two logs
 * through the same split. The records are views into the caller's bytes, so those bytes must
 * outlive them.
 */
#include "log_check.h"

#include <vector>

namespace vx::reliability {

namespace {

// CP932 bytes of the marks that tell the records apart.
constexpr std::string_view kTitle = "Vextrion ( Tessaquin ) by Pellandor\r\n";
constexpr std::string_view kFileName = "File name : ";
constexpr std::string_view kRule = "-------------------------------------------\r\n";
constexpr std::string_view kFiveMinute = "\x81\x40\x81\x40 == ";  // two ideographic spaces
constexpr std::string_view kTenRun = "\x81\x40\x81\x40 -> ";
constexpr std::string_view kTotals = "    Start \x81\x60 ";  // "Start ～"
// The records a summary begins with: a partial block (five blanks) or the CPM average.
constexpr std::string_view kPartialFive = "     == ";
constexpr std::string_view kPartialTen = "     -> ";
constexpr std::string_view kAverage = " [CPM]    == average";

bool Has(std::string_view record, std::string_view mark) {
    return record.find(mark) != std::string_view::npos;
}

}  // namespace

// The records of a log, each with its CR LF (without the zero byte); false when broken.
bool SplitRecords(std::string_view bytes, std::vector<std::string_view>& records,
                  std::string* problem) {
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') continue;
        const std::string_view record = bytes.substr(start, i - start);
        // A record of just CR LF passes; two zero bytes in a row do not, since the record between
        // them is empty.
        if (record.size() < 2 || !record.ends_with("\r\n")) {
            if (problem)
                *problem = "a zero byte at offset " + std::to_string(i) +
                           " that does not end a record in CR LF";
            return false;
        }
        records.push_back(record);
        start = i + 1;
    }
    // Empty input gets here with start and size both 0 and counts as split, with no records;
    // CheckLogBytes then refuses it for its missing header.
    if (start != bytes.size()) {
        if (problem)
            *problem = std::to_string(bytes.size() - start) +
                       " bytes after the last whole record (a record cut short)";
        return false;
    }
    return true;
}

LogCheck CheckLogBytes(std::string_view bytes) {
    LogCheck check;
    std::vector<std::string_view> records;
    if (!SplitRecords(bytes, records, &check.problem)) return check;
    check.records = static_cast<int>(records.size());
    check.startsWithHeader = records.size() >= 3 && records[0].starts_with(kTitle) &&
                             records[1].starts_with(kFileName) && records[2].starts_with(kRule);
    bool inSummary = false;
    for (std::string_view r : records) {
        // The flag never goes back, and it is set before counting, so the record that opens the
        // summary is left out: 3 header records, 2 blocks and an average give 5.
        inSummary = inSummary || Has(r, kPartialFive) || Has(r, kPartialTen) || Has(r, kAverage);
        if (!inSummary) ++check.recordsBeforeSummary;
        if (Has(r, kFiveMinute)) ++check.fiveMinuteRecords;
        if (Has(r, kTenRun)) ++check.tenRunRecords;
        if (Has(r, kTotals)) ++check.summaries;
    }
    // A Break totals record has the Start mark too, so the Stop mark must be in the same last
    // record.
    check.endsWithStop =
        !records.empty() && Has(records.back(), kTotals) && Has(records.back(), "\x81\x60 Stop ");
    check.whole = check.startsWithHeader;
    if (!check.whole) check.problem = "it does not begin with the three header records";
    return check;
}

int CommonLeadingRecords(std::string_view log, std::string_view reference) {
    std::vector<std::string_view> a, b;
    // 0 also comes back when either log cannot be split, not just when the first records differ.
    if (!SplitRecords(log, a, nullptr) || !SplitRecords(reference, b, nullptr)) return 0;
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return static_cast<int>(n);
}

std::string Describe(const LogCheck& c) {
    if (!c.whole) return "broken: " + c.problem;
    // The 3 can be fixed text because whole is set only with the three header records in place.
    return std::to_string(c.records) + " records (3 header, " +
           std::to_string(c.fiveMinuteRecords) + " 5-minute, " + std::to_string(c.tenRunRecords) +
           " 10-run, " + std::to_string(c.summaries) + " summaries), whole" +
           (c.endsWithStop ? ", ends with the Stop summary" : ", no Stop summary");
}

}  // namespace vx::reliability
