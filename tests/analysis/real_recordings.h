#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vx::test {

// One recording of a real counter kept outside the tree, with its true count (SOURCES.tsv).
struct RealRecording {
    std::string file;
    int64_t clicks = 0;
    int64_t tolerance = 0;
};

std::filesystem::path RecordingsFolder();

// The recordings SOURCES.tsv lists; empty when the folder is missing.
std::vector<RealRecording> ReadSources();

// What --analyze proposed for a recording and what a replay with exactly its options counted.
struct ProposalCount {
    std::string failure;  // empty: analysed and replayed
    std::string report;   // the analysis's output
    std::string options;  // its options line, without "options: "
    int64_t counted = -1;
};

ProposalCount CountWithProposal(const std::string& recording);

}  // namespace vx::test
