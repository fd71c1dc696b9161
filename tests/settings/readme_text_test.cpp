// What the readme tells a user must hold for the program it comes with.
#include <gtest/gtest.h>

#include "log/temp_folder.h"

namespace vx {
namespace {

TEST(ReadmeText, SaysThatCopiesOverlapThirtyPixelsApart) {
    const std::string readme = test::ReadWholeFile(VX_SOURCE_DIR "/resources/readme.txt");
    ASSERT_FALSE(readme.empty());
    // Copy k sits at (30k, 30k) with a window of 768 x 476: its neighbours lie mostly under it.
    EXPECT_EQ(readme.find("do not cover each other"), std::string::npos);
    EXPECT_NE(readme.find("lie 30 pixels apart, each over most of the one before"),
              std::string::npos);
}

}  // namespace
}  // namespace vx
