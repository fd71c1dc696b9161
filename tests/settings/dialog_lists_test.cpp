/*
 * Pins the choices the settings dialog offers, the mapping between list positions and values, the
 * conversion of dialog units to pixels, and the hand-over of the readme to a viewer. The tests
 * call free functions and compare complete results, so a changed entry or rounding rule shows up
 * at once. They share no state and can run in any order.
 */
#include "settings/dialog_lists.h"

#include <gtest/gtest.h>

#include "settings/dialog_units.h"
#include "settings/readme.h"
#include "support/recording_window.h"

namespace vx {
namespace {

using Entries = std::vector<std::string>;

TEST(DialogLists, HoldTheirEntriesInOrder) {
    EXPECT_EQ(ZoomEntries(), (Entries{"0.5", "1", "2", "3", "4", "5", "10"}));
    EXPECT_EQ(DeadTimeEntries(PulseShape::Tone),
              (Entries{"0", "10", "20", "30", "40", "50", "60", "70", "80"}));
    EXPECT_EQ(DeadTimeEntries(PulseShape::Pulse), (Entries{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5",
                                                           "0.6", "0.7", "0.8", "0.9", "1.0"}));
    EXPECT_EQ(TriggerDelayEntries(),
              (Entries{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(TargetEntries(), (Entries{"10", "20", "50", "100", "200", "500", "1000"}));
    EXPECT_EQ(CpmScaleEntries(), (Entries{"20", "100", "200", "1000"}));
    EXPECT_EQ(DoseScaleEntries(), (Entries{"0.20", "1.00", "2.00", "10.0"}));
}

TEST(DialogLists, IndexAndValueGoBothWays) {
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ZoomIndex(ZoomOfIndex(i)), i);
        EXPECT_EQ(TargetIndexExact(TargetOfIndex(i)), i);
    }
    // The arguments here are zoom values, not positions: 7 and 2.5 are not in the list, and no
    // nearest entry is taken.
    EXPECT_EQ(ZoomIndex(7), -1);
    EXPECT_EQ(ZoomIndex(2.5), -1);
    EXPECT_EQ(TargetIndexExact(37), -1);
    // Positions outside 0 to 6 give the target 100.
    EXPECT_EQ(TargetOfIndex(-1), 100);
    EXPECT_EQ(TargetOfIndex(7), 100);
}

TEST(DialogUnits, ScaleByTheFontsBaseUnits) {
    struct Case {
        UnitRect units;
        DialogBaseUnits base;
        UnitRect pixels;
    };
    for (const Case& c : {
             // Horizontal units are quarters of the base width, vertical ones eighths of the
             // height, rounded to the nearest pixel with halves going up: 162 x 13 / 8 = 263.25
             // gives 263, and 233 x 6 / 4 = 349.5 gives 350.
             Case{{176, 162, 50, 14}, {6, 13}, {264, 263, 75, 23}},
             Case{{233, 183, 0, 0}, {6, 12}, {350, 275, 0, 0}},
             Case{{7, 7, 219, 146}, {7, 15}, {12, 13, 383, 274}},
             Case{{1, 1, 3, 5}, {6, 12}, {2, 2, 5, 8}},
         })
        EXPECT_EQ(DialogRectToPixels(c.units, c.base), c.pixels)
            << c.units.x << "," << c.units.y << " at " << c.base.width << "x" << c.base.height;
    EXPECT_EQ(BaseWidthFromAlphabet(312), 6);  // 12 px per letter pair
    EXPECT_EQ(BaseWidthFromAlphabet(286), 6);  // 11 per pair rounds up
    // Just under 10 px per pair, half of which gives 5.
    EXPECT_EQ(BaseWidthFromAlphabet(259), 5);
}

TEST(Readme, IsHandedToTheViewerFromTheProgramsFolder) {
    test::RecordingWindow window;
    ShowReadme("/opt/counter/", window);
    EXPECT_EQ(window.shellOpened, std::vector<std::string>{"/opt/counter/readme.txt"});
    EXPECT_TRUE(window.messages.empty());
}

}  // namespace
}  // namespace vx
