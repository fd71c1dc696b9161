// Recordings of real counters, kept outside the tree with their true counts (SOURCES.tsv):
// the proposal, replayed with exactly its options line, counts them within their tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

struct RealRecording {
    std::string file;
    int64_t clicks = 0;
    int64_t tolerance = 0;
};

std::filesystem::path RecordingsFolder() {
    return std::filesystem::path(VX_SOURCE_DIR) / ".." / "shared" / "recordings";
}

std::vector<RealRecording> ReadSources() {
    std::vector<RealRecording> out;
    std::ifstream in(RecordingsFolder() / "SOURCES.tsv");
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string f; std::getline(cells, f, '\t');) fields.push_back(f);
        if (fields.size() < 6) continue;
        out.push_back({fields[0], std::stoll(fields[4]), std::stoll(fields[5])});
    }
    return out;
}

std::string OptionsLine(const std::string& out) {
    std::string last;
    for (const std::string& l : Lines(out))
        if (l.rfind("options: ", 0) == 0) last = l.substr(9);
    return last;
}

TEST(RealRecordings, TheProposalCountsEachWithinItsTolerance) {
    const std::vector<RealRecording> recordings = ReadSources();
    if (recordings.empty()) {
        if (std::getenv("CI")) FAIL() << "no recordings in " << RecordingsFolder();
        GTEST_SKIP() << "no recordings in " << RecordingsFolder();
    }
    for (const RealRecording& r : recordings) {
        SCOPED_TRACE(r.file);
        const std::string path = RecordingsFolder() / r.file;
        const ChildResult analysis = RunVextrion({"--analyze", path});
        ASSERT_EQ(analysis.exitCode, 0) << analysis.err << analysis.out;
        TempFolder folder;
        std::vector<std::string> args{
            "--headless", "--fast",      "--input",      path,
            "--data-dir", folder.path(), "--start-time", "2024-01-15 10:00:00"};
        std::istringstream words(OptionsLine(analysis.out));
        for (std::string w; words >> w;) args.push_back(w);
        const ChildResult replay = RunVextrion(args);
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        const auto totals = LinesOfKind(replay.out, "total");
        ASSERT_EQ(totals.size(), 1u) << replay.out;
        std::istringstream total(totals[0]);
        std::string time, kind;
        int64_t counted = -1;
        total >> time >> kind >> counted;
        std::printf("[ %s ] truth %lld +-%lld, counted %lld with %s\n", r.file.c_str(),
                    static_cast<long long>(r.clicks), static_cast<long long>(r.tolerance),
                    static_cast<long long>(counted), OptionsLine(analysis.out).c_str());
        EXPECT_LE(std::llabs(counted - r.clicks), r.tolerance) << analysis.out;
    }
}

}  // namespace

}  // namespace vx::test
