// Bytes as a measurement's data file, cut short or edited by hand: what the History reads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "history/data_file_reader.h"
#include "history/history_list.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "data file fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vx::DataFile file = vx::ParseDataFile(bytes, "gc20260102/gc-x-090000.csv");
    Check(file.readable || file.rows.empty(), "rows from a file it did not recognise");
    Check(file.problems.size() <= 10, "more problems listed than the window shows");
    Check(!file.rows.empty() || !file.problems.empty(), "nothing read and nothing said");
    for (const vx::DataRow& r : file.rows) {
        Check(r.counts >= 0, "a negative count");
        for (double v : {r.cpm, r.cpmLow, r.cpmHigh, r.usvH, r.usvHLow, r.usvHHigh})
            Check(!std::isnan(v), "a number that is not one");
        // Every time read can be written back as the local clock.
        Check(r.time.LocalText().size() == 19, "a time that does not print");
    }
    const vx::PastMeasurement m = vx::SummariseMeasurement(std::move(file), std::string(bytes));
    Check(m.minutes >= 0, "negative minutes");
    return 0;
}
