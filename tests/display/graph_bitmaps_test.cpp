/*
 * Checks the drawn images of the graph: the grid, the scale strips, the unit label and the meter
 * icon, and the encoder that turns a canvas into BMP bytes. The grid is tested twice, by named
 * sample pixels and by a rule applied to its whole plot area. Text is checked by the extent of its
 * ink and not by its shapes. The last test joins both parts: it encodes freshly drawn images and
 * compares them with the shipped files.
 */
#include "display/graph_bitmaps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/bmp_writer.h"
#include "display/palette.h"

namespace vx {
namespace {

const Canvas& Grid() {
    // Built on first use and then shared, since many parameterized tests read the same large
    // bitmap.
    static const Canvas grid = MakeGridBitmap();
    return grid;
}

struct GridPixel {
    int x, y;
    Rgb color;
    const char* what;
};

class GridBitmap : public ::testing::TestWithParam<GridPixel> {};

TEST_P(GridBitmap, MatchesTheDescription) {
    const GridPixel p = GetParam();
    EXPECT_EQ(Grid().Pixel(p.x, p.y), p.color) << p.what << " at " << p.x << "," << p.y;
}

// The samples cover borders and crossings, where it matters which line is drawn on top, and the
// margins that the rule test below leaves out.
INSTANTIATE_TEST_SUITE_P(
    Table, GridBitmap,
    ::testing::Values(
        GridPixel{0, 0, kSilver, "top margin"}, GridPixel{700, 6, kSilver, "top margin"},
        GridPixel{1, 7, kCyan, "top line"}, GridPixel{1479, 7, kCyan, "top line"},
        GridPixel{0, 7, kBlack, "axis"}, GridPixel{0, 100, kBlack, "axis"},
        GridPixel{0, 207, kBlack, "axis meets baseline"},
        GridPixel{0, 208, kSilver, "below the axis"}, GridPixel{1, 8, kNavy, "plot area"},
        GridPixel{1475, 206, kNavy, "plot area"}, GridPixel{10, 8, kBlue, "minute line"},
        GridPixel{1470, 100, kBlue, "minute line"},
        GridPixel{1450, 100, kBlue, "minute line past 24 h"}, GridPixel{60, 8, kCyan, "hour line"},
        GridPixel{1440, 206, kCyan, "hour line"}, GridPixel{15, 17, kBlue, "row line"},
        GridPixel{15, 197, kBlue, "row line"}, GridPixel{15, 196, kNavy, "between rows"},
        GridPixel{60, 17, kCyan, "hour line crosses a blue row"},
        GridPixel{120, 197, kCyan, "hour line crosses a blue row"},
        GridPixel{15, 57, kBlack, "black row"}, GridPixel{60, 57, kBlack, "black row"},
        GridPixel{10, 157, kBlack, "black row"}, GridPixel{1460, 157, kBlack, "black row"},
        GridPixel{15, 107, kCyan, "middle row"}, GridPixel{10, 107, kCyan, "middle row"},
        GridPixel{1479, 107, kCyan, "middle row"}, GridPixel{1479, 17, kBlue, "beyond 24 h"},
        GridPixel{1479, 18, kNavy, "beyond 24 h"}, GridPixel{5, 207, kBlack, "baseline"},
        GridPixel{1479, 207, kBlack, "baseline"}, GridPixel{30, 208, kSilver, "label band"},
        GridPixel{30, 222, kSilver, "label band"}));

TEST(GridBitmap, IsTheSizeOfTheGraphImage) {
    EXPECT_EQ(Grid().width(), 1480);
    EXPECT_EQ(Grid().height(), 223);
}

// The loops leave out the axis in column 0, the top line in row 7 and the baseline in row 207.
// Inside, columns are 10 minutes apart and hours 60 pixels apart.
TEST(GridBitmap, EveryGridColumnAndRowFollowsTheRule) {
    const Canvas& g = Grid();
    for (int y = 8; y < 207; ++y) {
        for (int x = 1; x < 1480; ++x) {
            Rgb expected = kNavy;
            if (x % 10 == 0) expected = x % 60 == 0 && x <= 1440 ? kCyan : kBlue;
            // Rows ending in 7 lie over the columns, with one exception: a blue row gives way to a
            // cyan hour line. So (60, 17) stays cyan, (60, 57) turns black, and (10, 107) changes
            // from blue to cyan.
            if (y % 10 == 7) {
                if (y == 57 || y == 157)
                    expected = kBlack;
                else if (y == 107)
                    expected = kCyan;
                else if (expected != kCyan)
                    expected = kBlue;
            }
            ASSERT_EQ(g.Pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(GridBitmap, HourNumbersSitInRows212To219CentredUnderTheirLines) {
    const Canvas& g = Grid();
    for (int y = 208; y < 223; ++y) {
        bool ink = false;
        for (int x = 0; x < 1480; ++x) ink = ink || g.Pixel(x, y) == kBlack;
        // Ink is required in rows 212 to 219 and forbidden in the other rows of the label band.
        EXPECT_EQ(ink, y >= 212 && y <= 219) << "row " << y;
    }
    for (int hour = 0; hour <= 24; ++hour) {
        const int line = 60 * hour;
        int left = 10000, right = -1;
        // Hour lines are 60 pixels apart, so 20 pixels to either side cannot reach the neighbour's
        // number. The limits keep the search on the bitmap for hours 0 and 24.
        for (int x = std::max(0, line - 20); x <= std::min(1479, line + 20); ++x)
            for (int y = 212; y <= 219; ++y)
                if (g.Pixel(x, y) == kBlack) left = std::min(left, x), right = std::max(right, x);
        ASSERT_GE(right, 0) << "hour " << hour;
        // Hour 0 has its line in column 0 and no room to the left, so its number starts at the
        // edge instead of being centred.
        if (hour == 0)
            EXPECT_EQ(left, 0);
        else
            EXPECT_EQ(left + right, 2 * line) << "hour " << hour;
        // Odd widths have a middle column, so the number can be centred exactly. For hour 10 the
        // line is at 600 and the ink runs from 595 to 605, which adds up to 1200.
        EXPECT_EQ(right - left + 1, hour < 10 ? 5 : 11) << "hour " << hour;
    }
}

TEST(StripBitmaps, TicksAndLabelsOnTheLabelRows) {
    // Both scales span rows 7 to 207, the top line and the baseline of the grid, so a strip lines
    // up with the plot: four steps of 50 rows or five of 40.
    const std::vector<int> fourSteps = {7, 57, 107, 157, 207};
    const std::vector<int> fiveSteps = {7, 47, 87, 127, 167, 207};
    for (int id = 121; id <= 128; ++id) {
        const Canvas strip = MakeStripBitmap(id);
        ASSERT_EQ(strip.width(), 26);
        ASSERT_EQ(strip.height(), 223);
        // The two scales alternate, starting with four steps at 121.
        const std::vector<int>& rows = (id - 121) % 2 == 0 ? fourSteps : fiveSteps;
        std::vector<int> ticks;
        for (int y = 0; y < 223; ++y) {
            for (int x = 0; x < 26; ++x) {
                const Rgb c = strip.Pixel(x, y);
                EXPECT_TRUE(c == kSilver || c == kBlack || (c == kRed && x == 25)) << id;
            }
            if (strip.Pixel(25, y) == kRed) ticks.push_back(y);
        }
        EXPECT_EQ(ticks, rows) << id;
        // Each label's ink is centred on its row, 9 rows high, right-aligned before the tick.
        for (int row : rows) {
            int top = 1000, bottom = -1, right = -1;
            // Ticks are at least 40 rows apart, so this window of 13 rows holds the ink of one
            // label only. At row 7 it starts at row 1, still on the strip.
            for (int y = row - 6; y <= row + 6; ++y)
                for (int x = 0; x < 25; ++x)
                    if (strip.Pixel(x, y) == kBlack)
                        top = std::min(top, y), bottom = std::max(bottom, y),
                        right = std::max(right, x);
            EXPECT_EQ(top, row - 4) << id << " row " << row;
            EXPECT_EQ(bottom, row + 4) << id << " row " << row;
            // Columns 23 and 24 stay free between the text and the tick in column 25.
            EXPECT_EQ(right, 22) << id << " row " << row;
        }
    }
}

TEST(UnitLabelBitmap, WhiteTextAboveAWedgeOnBlue) {
    const Canvas label = MakeUnitLabelBitmap();
    ASSERT_EQ(label.width(), 10);
    ASSERT_EQ(label.height(), 127);
    int textInk = 0;
    for (int y = 0; y < 127; ++y) {
        for (int x = 0; x < 10; ++x) {
            const Rgb c = label.Pixel(x, y);
            ASSERT_TRUE(c == kBlue || c == kWhite);
            if (y >= 116) {
                // The wedge loses one white column per row from the left: row 116 is white
                // throughout, row 120 from column 4 on. The limit of 9 keeps the last column white
                // in rows 125 and 126.
                const int firstWhite = std::min(y - 116, 9);
                EXPECT_EQ(c == kWhite, x >= firstWhite) << x << "," << y;
            } else if (c == kWhite) {
                EXPECT_GE(y, 1);
                EXPECT_LE(y, 111);
                ++textInk;
            }
        }
    }
    // A lower bound and not an exact count: it catches missing or cut text but allows small
    // changes to the letters.
    EXPECT_GT(textInk, 150);  // "Unit was Chaged here" in a 9-pixel font
}

TEST(MeterIcon, IsSquareWithAFrame) {
    for (int size : {16, 32}) {
        const Canvas icon = MakeMeterIcon(size);
        EXPECT_EQ(icon.width(), size);
        EXPECT_EQ(icon.height(), size);
        EXPECT_EQ(icon.Pixel(0, 0), kBlack);
        EXPECT_EQ(icon.Pixel(size - 1, size - 1), kBlack);
    }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which then differs from the encoded
    // image and fails the comparison.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened before the shift, because a value of 128 or more shifted by 24 does
    // not fit in a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(BmpWriter, WritesSixteenColourBitmapsBottomUp) {
    Canvas c(3, 2, kNavy);
    c.SetPixel(0, 0, kRed);    // palette 9, top left: in the file's last row
    c.SetPixel(2, 1, kWhite);  // palette 15
    const std::vector<uint8_t> b = EncodeBmp(c);
    // File header, info header, 16 palette entries of 4 bytes, then two rows. Three pixels of 4
    // bits need 2 bytes, and rows are padded to a multiple of 4.
    ASSERT_EQ(b.size(), 14u + 40u + 64u + 2u * 4u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), b.size());
    // The pixel data starts after both headers and the palette: 14 + 40 + 64 = 118.
    EXPECT_EQ(Le32(b, 10), 118u);
    EXPECT_EQ(Le32(b, 18), 3u);
    EXPECT_EQ(Le32(b, 22), 2u);
    EXPECT_EQ(b[28], 4);
    EXPECT_EQ(Le32(b, 54 + 4 * 9), 0x00FF0000u);  // red as blue, green, red, 0
    // Bottom row first: navy navy white, then red navy navy.
    EXPECT_EQ(b[118], 0x44);
    // The left pixel is in the high half of a byte. White is 15, and the low half is padding
    // because the width is odd.
    EXPECT_EQ(b[119], 0xF0);
    // The next row starts 4 bytes after 118, not 2, because of the padding.
    EXPECT_EQ(b[122], 0x94);
    EXPECT_EQ(b[123], 0x40);
}

TEST(BmpWriter, FallsBackTo24BitsForOtherColours) {
    Canvas c(1, 1, MakeRgb(1, 2, 3));
    const std::vector<uint8_t> b = EncodeBmp(c);
    // There is no palette here, so the pixels follow the headers at 54. The single pixel takes 3
    // bytes in the order blue, green, red, plus one byte of padding.
    ASSERT_EQ(b.size(), 14u + 40u + 4u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(b[54], 3);
    EXPECT_EQ(b[55], 2);
    EXPECT_EQ(b[56], 1);
}

// The shipped images are exactly what the generator draws; rerun `--target images` after a
// change to the drawing.
TEST(ShippedImages, MatchTheGenerator) {
    // The comparison covers whole files, headers and padding included, so a change to the encoder
    // shows up here as well as a change to the drawing.
    const std::string folder = std::string(VX_SOURCE_DIR) + "/resources/images/";
    EXPECT_EQ(ReadFile(folder + "bitmap_117.bmp"), EncodeBmp(MakeGridBitmap()));
    for (int id = 121; id <= 128; ++id)
        EXPECT_EQ(ReadFile(folder + "bitmap_" + std::to_string(id) + ".bmp"),
                  EncodeBmp(MakeStripBitmap(id)))
            << id;
    EXPECT_EQ(ReadFile(folder + "bitmap_129.bmp"), EncodeBmp(MakeUnitLabelBitmap()));
    EXPECT_EQ(ReadFile(folder + "icon_104_16.bmp"), EncodeBmp(MakeMeterIcon(16)));
    EXPECT_EQ(ReadFile(folder + "icon_104_32.bmp"), EncodeBmp(MakeMeterIcon(32)));
}

}  // namespace
}  // namespace vx
