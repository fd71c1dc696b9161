/*
 * Reads a coincidence file back into rows and sums their counts, so that tests can compare a
 * program's figures with it. The header line is skipped, and each later line is split at its
 * commas and converted by position. Bad input is reported as a test failure and ends the reading,
 * but the rows read so far are still returned.
 */
#include "support/coincidence_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/capture_format.h"

namespace vx::test {

std::vector<CoincidenceRow> ReadCoincidenceRows(const std::string& path) {
    std::vector<CoincidenceRow> rows;
    std::ifstream in(path);
    std::string line;
    // An empty file ends here too, as it has no header line.
    if (!std::getline(in, line)) {
        ADD_FAILURE() << "no coincidence file at " << path;
        return rows;
    }
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        // An empty last field is not yielded by getline, so a row that ends in a comma counts as
        // one short.
        if (f.size() != 10) {
            ADD_FAILURE() << "not a row of ten fields: " << line;
            return rows;
        }
        CoincidenceRow r;
        r.minute = std::stoi(f[1]);
        // The file's first field is not used. The frames are not in the file: they are set to
        // sixty seconds at the sample rate.
        r.counts = {std::stoll(f[2]), std::stoll(f[3]), std::stoll(f[4]), std::stoll(f[5]),
                    60 * static_cast<int64_t>(kSampleRate)};
        r.expected = std::stod(f[6]);
        r.net = std::stoll(f[7]);
        r.netLow = std::stod(f[8]);
        r.netHigh = std::stod(f[9]);
        rows.push_back(r);
    }
    return rows;
}

ChannelCounts TotalOf(const std::vector<CoincidenceRow>& rows) {
    ChannelCounts total;
    for (const CoincidenceRow& r : rows) total += r.counts;
    return total;
}

}  // namespace vx::test
