// What the readme tells a user must hold for the program it comes with.
#include <gtest/gtest.h>

#include "log/temp_folder.h"

namespace vx {
namespace {

// Copy k sits at (30k, 30k) with a window of 768 x 476: its neighbours lie mostly under it.
TEST(ReadmeText, SaysThatCopiesOverlapThirtyPixelsApart) {
    const struct {
        const char* file;
        const char* wrong;
        const char* right;
    } kReadmes[] = {
        {"readme.en.txt", "do not cover each other",
         "lie 30 pixels apart, each over most of the one before"},
        {"readme.txt", "起動したコピーは重なりません", "30 ピクセルずつずれて大部分が重なり"},
    };
    for (const auto& r : kReadmes) {
        const std::string text =
            test::ReadWholeFile(std::string(VX_SOURCE_DIR "/resources/") + r.file);
        ASSERT_FALSE(text.empty()) << r.file;
        EXPECT_EQ(text.find(r.wrong), std::string::npos) << r.file;
        EXPECT_NE(text.find(r.right), std::string::npos) << r.file;
    }
}

}  // namespace
}  // namespace vx
