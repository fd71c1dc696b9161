// --data-dir under one rule for both front ends: a missing folder is made with its parents, a
// folder or a link to one is used, anything else ends the run with exit 1 and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

struct DataDirCase {
    const char* name;
    const char* dataDir;  // below the test's folder, which holds "there/", "file" and "link"
    const char* error;    // nullptr: the folder is used
};

const DataDirCase kCases[] = {
    {"missing_with_its_parents", "new/a/b", nullptr},
    {"existing", "there", nullptr},
    {"link_to_a_folder", "link", nullptr},
    {"a_file", "file", "is not a folder"},
    {"below_a_file", "file/sub", "Not a directory"},
};

enum class Front { Headless, Window };

class DataDir : public ::testing::TestWithParam<std::tuple<DataDirCase, Front>> {};

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_P(DataDir, OneRuleForBothFrontEnds) {
    const auto& [c, front] = GetParam();
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "there").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("there", (folder / "link").c_str()), 0);
    std::ofstream(folder / "file") << "not a folder\n";
    ASSERT_TRUE(WriteClickRecording(folder / "rec.wav", 30000, ClickEveryBlocks(1, 2, 20)));
    const std::string dataDir = folder / c.dataDir;

    // The window stops at an unknown device, which it looks for once its data folder is there.
    const std::string noDevice = "no input device's name contains";
    const ChildResult run = front == Front::Headless
                                ? RunVextrion({"--headless", "--fast", "--input",
                                               folder / "rec.wav", "--data-dir", dataDir})
                                : RunVextrion({"--device", "no-such-card", "--data-dir", dataDir},
                                              {"QT_QPA_PLATFORM=offscreen"});
    if (c.error) {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("data folder \"" + dataDir + "\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(noDevice), std::string::npos) << run.err;
        return;
    }
    EXPECT_TRUE(IsFolder(dataDir));
    if (front == Front::Headless) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(LogFiles(dataDir).empty());
    } else {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(noDevice), std::string::npos) << run.err;
    }
}

std::string CaseName(const ::testing::TestParamInfo<DataDir::ParamType>& row) {
    const DataDirCase& c = std::get<0>(row.param);
    return std::string(c.name) +
           (std::get<1>(row.param) == Front::Headless ? "_headless" : "_window");
}

INSTANTIATE_TEST_SUITE_P(Table, DataDir,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Front::Headless, Front::Window)),
                         CaseName);

}  // namespace

}  // namespace vx::test
