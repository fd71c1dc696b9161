/*
 * Draws the trend graph's fixed artwork into new canvases: the 24-hour grid, the scale strips, the
 * unit-change label and a meter icon. Grid and strips share one row geometry, from the top line at
 * row 7 to the baseline at row 207, so a strip's ticks lie level with grid rows. Later fills cover
 * earlier ones, so their order decides which colour wins at a crossing. MakeGraphBitmaps collects
 * everything but the icon, and StripBitmapId picks the strip for a unit and range.
 */
#include "display/graph_bitmaps.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "display/layout.h"
#include "display/palette.h"
#include "display/pixel_font.h"
#include "display/trend_plotter.h"

namespace vx {

namespace {

constexpr int kTopLineRow = 7;
constexpr int kHourNumberTop = 212;
constexpr int kTickColumn = kStripWidth - 1;
constexpr int kStripTextRight = 22;  // last column of a right-aligned label

struct StripLabels {
    std::array<std::string_view, 6> texts;
    // Entries of texts in use; the five-label scales leave the sixth view empty. The step between
    // labels is 200 / (count - 1), so count must be at least 2.
    int count;
};

// Top to bottom; four steps put labels every 50 rows, five steps every 40.
constexpr StripLabels kStripLabels[kStripCount] = {
    {{"0.20", "0.15", "0.10", "0.05", "0"}, 5}, {{"1.00", "0.80", "0.60", "0.40", "0.20", "0"}, 6},
    {{"2.00", "1.50", "1.00", "0.50", "0"}, 5}, {{"10.0", "8.0", "6.0", "4.0", "2.0", "0"}, 6},
    {{"20", "15", "10", "5", "0"}, 5},          {{"100", "80", "60", "40", "20", "0"}, 6},
    {{"200", "150", "100", "50", "0"}, 5},      {{"1000", "800", "600", "400", "200", "0"}, 6},
};

// Rows 57, 107 and 157 are the quarter lines of the 200-row scale, level with the inner labels of
// a five-label strip.
Rgb GridRowColor(int y) {
    if (y == 57 || y == 157) return kBlack;
    if (y == 107) return kCyan;
    return kBlue;
}

}  // namespace

Canvas MakeGridBitmap() {
    Canvas c(kGraphImageWidth, kGraphImageHeight, kSilver);
    const int w = kGraphImageWidth;
    c.FillRect({0, kTopLineRow, w, kTopLineRow + 1}, kCyan);
    c.FillRect({0, kTopLineRow + 1, w, kGraphBaselineRow}, kNavy);
    // Vertical lines first, so the black and cyan rows run through them; the cyan hour lines
    // then cross the blue rows.
    for (int x = 10; x < w; x += 10) {
        const bool hour = x % 60 == 0 && x <= kGraphMinutes;
        c.FillRect({x, kTopLineRow + 1, x + 1, kGraphBaselineRow}, hour ? kCyan : kBlue);
    }
    for (int y = 17; y <= 197; y += 10) {
        const Rgb row = GridRowColor(y);
        c.FillRect({0, y, w, y + 1}, row);
        if (row != kBlue) continue;
        for (int x = 60; x <= kGraphMinutes; x += 60) c.SetPixel(x, y, kCyan);
    }
    // The axes come last so that column 0 stays black where the top line and the blue rows ran
    // across it.
    c.FillRect({0, kTopLineRow, 1, kGraphBaselineRow + 1}, kBlack);
    c.FillRect({0, kGraphBaselineRow, w, kGraphBaselineRow + 1}, kBlack);

    const PixelFont& font = HourDigitFont();
    for (int hour = 0; hour <= 24; ++hour) {
        const std::string text = std::to_string(hour);
        const int width = TextWidth(font, text);
        // Hour 0 is not centred, as part of its 5-pixel digit would fall left of the image; 24 is
        // 11 pixels wide and starts at 1440 - 5 = 1435.
        const int left = hour == 0 ? 0 : hour * 60 - width / 2;
        DrawText(c, font, left, kHourNumberTop, text, kBlack);
    }
    return c;
}

Canvas MakeStripBitmap(int id) {
    const int index = id >= kFirstStripBitmapId && id < kFirstStripBitmapId + kStripCount
                          ? id - kFirstStripBitmapId
                          : 0;
    const StripLabels& labels = kStripLabels[index];
    Canvas c(kStripWidth, kGraphImageHeight, kSilver);
    const PixelFont& font = ScaleDigitFont();
    const int step = (kGraphBaselineRow - kTopLineRow) / (labels.count - 1);
    for (int i = 0; i < labels.count; ++i) {
        const int row = kTopLineRow + i * step;
        c.SetPixel(kTickColumn, row, kRed);
        const std::string_view text = labels.texts[static_cast<size_t>(i)];
        // The + 1 makes column 22 the last one inked: "1000" is 23 pixels wide and starts at
        // column 0, "0.20" is 20 wide and starts at 3.
        const int left = kStripTextRight + 1 - TextWidth(font, text);
        DrawText(c, font, left, row - font.height / 2, text, kBlack);
    }
    return c;
}

Canvas MakeUnitLabelBitmap() {
    Canvas c(kUnitLabelWidth, kUnitLabelHeight, kBlue);
    constexpr std::string_view kText = "Unit was Chaged here";
    constexpr int kTextTop = 1, kTextBottom = 111;
    const PixelFont& font = LabelFont();
    const int length = TextWidth(font, kText);
    // Centres the text in rows 1 to 111: it is 91 pixels long, so the 20 spare rows split into 10
    // and 10, and it runs from row 101 up to row 11.
    const int bottom = kTextBottom - (kTextBottom - kTextTop + 1 - length) / 2;
    DrawTextUpward(c, font, 1, bottom, kText, kWhite);
    // The wedge narrows from the left, pointing at the bottom right corner.
    for (int k = 0; k <= 10; ++k) {
        const int left = std::min(k, kUnitLabelWidth - 1);
        c.FillRect({left, 116 + k, kUnitLabelWidth, 117 + k}, kWhite);
    }
    return c;
}

Canvas MakeMeterIcon(int size) {
    const int s = std::max(size, 8);
    Canvas c(s, s, kSilver);
    c.DrawRectangle({0, 0, s, s}, kBlack, kSilver);
    // The dial: a white face with a black arc, a red zone at its right end and a red needle.
    const int faceBottom = s * 11 / 16;
    c.DrawRectangle({2, 2, s - 2, faceBottom}, kBlack, kWhite);
    const int cx = s / 2, cy = faceBottom - 2;
    const int r = s * 5 / 16;
    for (int y = 3; y < cy; ++y) {
        for (int x = 3; x < s - 3; ++x) {
            const int dx = x - cx, dy = y - cy;
            const int d = dx * dx + dy * dy - r * r;
            // Keeps squared distances within r of r * r, about half a pixel to each side of the
            // radius, which gives an arc about one pixel thick.
            if (d < -r || d > r) continue;
            c.SetPixel(x, y, dx * 3 > r * 2 ? kRed : kBlack);
        }
    }
    c.SetPen(kRed);
    c.MoveTo(cx, cy);
    c.LineTo(cx + r * 3 / 5, cy - r * 4 / 5);
    c.SetPixel(cx, cy, kBlack);
    // A digit window below the dial.
    const int top = faceBottom + 1;
    c.DrawRectangle({3, top, s - 3, s - 2}, kBlack, kNavy);
    for (int x = 5; x + 1 < s - 4; x += 3) c.FillRect({x, top + 2, x + 2, s - 4}, kYellow);
    return c;
}

GraphBitmaps MakeGraphBitmaps() {
    GraphBitmaps b;
    b.grid = MakeGridBitmap();
    for (int i = 0; i < kStripCount; ++i)
        b.strips[static_cast<size_t>(i)] = MakeStripBitmap(kFirstStripBitmapId + i);
    b.unitLabel = MakeUnitLabelBitmap();
    return b;
}

// Dose strips take the first four ids and CPM strips the next four: CPM index 2 gives 121 + 4 + 2
// = 127, the strip topped by 200. An index out of range is held to the nearest scale.
int StripBitmapId(GraphUnit unit, int cpmFullScaleIndex, int doseFullScaleIndex) {
    if (unit == GraphUnit::DoseRate)
        return kFirstStripBitmapId + std::clamp(doseFullScaleIndex, 0, 3);
    return kFirstStripBitmapId + 4 + std::clamp(cpmFullScaleIndex, 0, 3);
}

}  // namespace vx
