/*
 * Finds the real recordings with their true counts, and runs the program on a recording twice: to
 * analyse it, then to replay it with the options the analysis printed. A failed run is told in the
 * result's text and not thrown, so the caller can show the report beside it.
 */
#include "real_recordings.h"

#include <fstream>
#include <sstream>

#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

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
        // Rows with fewer than six tab-separated fields are passed over; a fifth or sixth that
        // does not start with a number makes std::stoll throw.
        if (fields.size() < 6) continue;
        out.push_back({fields[0], std::stoll(fields[4]), std::stoll(fields[5])});
    }
    return out;
}

ProposalCount CountWithProposal(const std::string& recording) {
    ProposalCount p;
    const ChildResult analysis = RunVextrion({"--analyze", recording});
    p.report = analysis.out + analysis.err;
    for (const std::string& l : Lines(analysis.out))
        if (l.rfind("options: ", 0) == 0) p.options = l.substr(9);
    if (analysis.exitCode != 0) {
        p.failure =
            "--analyze exited with " + std::to_string(analysis.exitCode) + ": " + analysis.err;
        return p;
    }
    TempFolder folder;
    std::vector<std::string> args{
        "--headless", "--fast",      "--input",      recording,
        "--data-dir", folder.path(), "--start-time", "2024-01-15 10:00:00"};
    // Split at whitespace with no regard for quotes, so an option's value must not hold a space.
    std::istringstream words(p.options);
    for (std::string w; words >> w;) args.push_back(w);
    const ChildResult replay = RunVextrion(args);
    const auto totals = LinesOfKind(replay.out, "total");
    // With several total lines, or none, there is no telling which count to take, so that fails
    // too.
    if (replay.exitCode != 0 || totals.size() != 1) {
        p.failure = "the replay exited with " + std::to_string(replay.exitCode) + ": " +
                    replay.err + replay.out;
        return p;
    }
    std::istringstream total(totals[0]);
    std::string time, kind;
    total >> time >> kind >> p.counted;
    return p;
}

}  // namespace vx::test
