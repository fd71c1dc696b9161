/*
 * Checks a window without a screen: it remembers what is set on its controls and writes messages
 * and status texts as lines to a stream. The fixture gives it a memory stream in place of stderr,
 * and Written returns everything written so far, so the tests can compare the exact output.
 */
#include "headless/headless_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vx {

namespace {

class HeadlessWindowTest : public ::testing::Test {
  protected:
    // open_memstream keeps the addresses of `buffer` and `size` and updates them later. Both are
    // declared before `err`, so their initial values are set before the stream can store anything
    // in them.
    HeadlessWindowTest() : err(open_memstream(&buffer, &size)), window(err) {}
    ~HeadlessWindowTest() override {
        // Closing may still update `buffer`, so it is freed afterwards; the memory belongs to the
        // caller. `window` is destroyed after this body, when the stream is already closed.
        std::fclose(err);
        std::free(buffer);
    }
    std::string Written() {
        // `buffer` and `size` are only up to date after a flush, and the buffer may have moved
        // since the last call.
        std::fflush(err);
        return std::string(buffer, size);
    }

    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* err;
    HeadlessWindow window;
};

TEST_F(HeadlessWindowTest, KeepsTextsAndCutsThemByCharacters) {
    window.SetText(Control::FactorEdit, "μ1234567890");
    EXPECT_EQ(window.text(Control::FactorEdit), "μ1234567890");
    // The engine reads at most 9 characters back; "μ" is one character of two bytes.
    EXPECT_EQ(window.Text(Control::FactorEdit, 9), "μ12345678");
    EXPECT_EQ(window.Text(Control::FactorEdit, 0), "");
    EXPECT_EQ(window.Text(Control::IntervalLine, 5), "");
}

// Controls that were never set show the defaults: selection -1, not checked, enabled.
TEST_F(HeadlessWindowTest, KeepsStatesOfEveryControl) {
    window.SetSelection(Control::TargetCountCombo, 3);
    window.SetChecked(Control::PulseRadio, true);
    window.SetEnabled(Control::StopButton, false);
    EXPECT_EQ(window.Selection(Control::TargetCountCombo), 3);
    EXPECT_EQ(window.Selection(Control::ZoomInButton), -1);
    EXPECT_TRUE(window.IsChecked(Control::PulseRadio));
    EXPECT_FALSE(window.IsChecked(Control::ToneRadio));
    EXPECT_FALSE(window.enabled(Control::StopButton));
    EXPECT_TRUE(window.enabled(Control::StartButton));
}

// An empty title is left out of the line, while "Error" is put before the text. The callback must
// run once for each message.
TEST_F(HeadlessWindowTest, WritesMessagesToStderrOneLineEach) {
    int asides = 0;
    window.beforeMessage = [&] { ++asides; };
    window.ShowMessage("Fail to open Wave In device. (400)", "", MessageIcon::Warning, true);
    window.ShowMessage("No input devices !", "Error", MessageIcon::Error, false);
    EXPECT_EQ(Written(),
              "vextrion: warning: Fail to open Wave In device. (400)\n"
              "vextrion: error: Error: No input devices !\n");
    EXPECT_EQ(window.messageCount(), 2);
    EXPECT_EQ(asides, 2);
}

// The repeated text gives no second line and the empty one gives none at all; the new byte count
// does.
TEST_F(HeadlessWindowTest, WritesAStatusOnlyWhenItChanges) {
    window.ShowStatus(StatusField::LostSamples, "Samples lost: 4410 bytes (1 blocks)");
    window.ShowStatus(StatusField::LostSamples, "Samples lost: 4410 bytes (1 blocks)");
    window.ShowStatus(StatusField::LogWrite, "");
    window.ShowStatus(StatusField::LostSamples, "Samples lost: 8820 bytes (2 blocks)");
    EXPECT_EQ(Written(),
              "vextrion: capture: Samples lost: 4410 bytes (1 blocks)\n"
              "vextrion: capture: Samples lost: 8820 bytes (2 blocks)\n");
}

}  // namespace

}  // namespace vx
