#include "session/input_stop_texts.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The window's status line, the headless run's end and its try to get the device back: one
// sentence each, built the same way.
TEST(InputStopTexts, OneSentenceForEitherFrontEnd) {
    struct Row {
        std::string text, expected;
    };
    for (const Row& r : {
             Row{InputStoppedText("Mic A", NoSoundWhy(3000), "choose a device in Setting"),
                 "Input device stopped: Mic A — no sound for 3.0 s (the device or its sound "
                 "server stopped); choose a device in Setting"},
             Row{InputStoppedText("sim", NoSoundWhy(3000), "the measurement ends"),
                 "Input device stopped: sim — no sound for 3.0 s (the device or its sound server "
                 "stopped); the measurement ends"},
             Row{InputLostText("mon48", NoSoundWhy(3450)),
                 "Input device lost: mon48 — no sound for 3.5 s (the device or its sound server "
                 "stopped); opening it again"},
             Row{InputLostText("system", DigitalZeroWhy(5000)),
                 "Input device lost: system — only digital zero for 5.0 s after sound (its source "
                 "went away); opening it again"},
             Row{SecondsText(0), "0.0 s"},
             Row{SecondsText(30000), "30.0 s"},
         })
        EXPECT_EQ(r.text, r.expected);
}

}  // namespace
}  // namespace vx
