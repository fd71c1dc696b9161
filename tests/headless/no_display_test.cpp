// The window without a display to show it on: one line that says so and points at --headless,
// exit code 1, never Qt's abort.
#include <gtest/gtest.h>

#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

// `environment` is added to the settings common to all cases, and `why` is how the reason in
// brackets must begin.
struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
    const char* why;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, IsToldAndEndsWithExit1) {
    TempFolder folder;
    // Qt's platform choice and the Wayland display are blanked, so that DISPLAY alone decides,
    // even when the tests run on a desktop.
    std::vector<std::string> env{"QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="};
    env.insert(env.end(), GetParam().environment.begin(), GetParam().environment.end());
    const ChildResult r = RunVextrion({"--data-dir", folder.path()}, env);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "; stderr: " << r.err;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("vextrion: no display found (" + std::string(GetParam().why)),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    // "Reinstalling" belongs to Qt's own message about a platform plugin that fails to load; the
    // program must end before Qt prints it.
    EXPECT_EQ(r.err.find("Reinstalling"), std::string::npos) << r.err;
    // No log may be left behind by a window that never opened.
    EXPECT_TRUE(LogFiles(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    ::testing::Values(NoDisplayCase{"unset", {"DISPLAY="}, "DISPLAY is not set"},
                      NoDisplayCase{"not_answering",
                                    {"DISPLAY=unix:/nonexistent/vx-no-such-display:0"},
                                    "could not connect to display"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace vx::test
