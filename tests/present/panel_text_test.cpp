/*
 * Exercises a text buffer of fixed capacity: a capacity of N holds N - 1 bytes, and text that does
 * not fit pushes out the oldest whole lines first.
 */
#include <gtest/gtest.h>

#include "present/panel_text.h"

namespace vx {
namespace {

TEST(PanelText, AppendsWithinCapacity) {
    PanelText t(20);
    t.Append("ab\n");
    t.Append("cd\n");
    EXPECT_EQ(t.str(), "ab\ncd\n");
}

TEST(PanelText, DropsOldestWholeLinesWhenFull) {
    PanelText t(13);  // 12 bytes of text
    t.Append("one\ntwo\n");
    t.Append("three\n");  // 14 bytes: "one\n" goes
    EXPECT_EQ(t.str(), "two\nthree\n");
    // The 10 bytes kept and these 6 make 16; without "two\n" exactly 12 remain, which still fits.
    t.Append("four\r\n");
    EXPECT_EQ(t.str(), "three\nfour\r\n");
}

TEST(PanelText, OverlongLineKeepsItsTailOnACharacterBoundary) {
    PanelText t(6);     // 5 bytes
    t.Append("abcμμ");  // 3 + 2 + 2 bytes
    EXPECT_EQ(t.str(), "cμμ");
    EXPECT_LE(t.str().size(), 5u);
}

TEST(PanelText, ManyAppendsStayBounded) {
    PanelText t(1000);
    for (int i = 0; i < 10000; ++i) t.Append("Stop-------------\n");
    EXPECT_LE(t.str().size(), 999u);
    EXPECT_EQ(t.str().substr(t.str().size() - 18), "Stop-------------\n");
}

}  // namespace
}  // namespace vx
