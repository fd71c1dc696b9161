// Recordings of real counters, kept outside the tree with their true counts (SOURCES.tsv):
// the proposal, replayed with exactly its options line, counts them within their tolerance.
#include <gtest/gtest.h>

#include <cstdlib>

#include "real_recordings.h"

namespace vx::test {

namespace {

TEST(RealRecordings, TheProposalCountsEachWithinItsTolerance) {
    const std::vector<RealRecording> recordings = ReadSources();
    if (recordings.empty()) {
        if (std::getenv("CI")) FAIL() << "no recordings in " << RecordingsFolder();
        GTEST_SKIP() << "no recordings in " << RecordingsFolder();
    }
    for (const RealRecording& r : recordings) {
        SCOPED_TRACE(r.file);
        const ProposalCount p = CountWithProposal(RecordingsFolder() / r.file);
        ASSERT_EQ(p.failure, "") << p.report;
        std::printf("[ %s ] truth %lld +-%lld, counted %lld with %s\n", r.file.c_str(),
                    static_cast<long long>(r.clicks), static_cast<long long>(r.tolerance),
                    static_cast<long long>(p.counted), p.options.c_str());
        EXPECT_LE(std::llabs(p.counted - r.clicks), r.tolerance) << p.report;
    }
}

}  // namespace

}  // namespace vx::test
