#pragma once

#include <array>

#include "display/canvas.h"
#include "engine/counter_settings.h"

namespace vx {

inline constexpr int kGridBitmapId = 117;
inline constexpr int kFirstStripBitmapId = 121;  // 121 .. 124 µSv/h, 125 .. 128 CPM
inline constexpr int kUnitLabelBitmapId = 129;
inline constexpr int kIconId = 104;
inline constexpr int kStripCount = 8;

// The trend graph's images, drawn the same way every time: the program ships them as files
// (tools/make_images writes them) and can also draw them itself.
struct GraphBitmaps {
    Canvas grid;                             // 117
    std::array<Canvas, kStripCount> strips;  // 121 + i
    Canvas unitLabel;                        // 129
};

// The 24-hour grid, 1480 × 223, with the hour numbers.
Canvas MakeGridBitmap();
// A scale strip, 26 × 223, for a bitmap id 121 .. 128 (others give the 121 strip).
Canvas MakeStripBitmap(int id);
// "Unit was Chaged here", 10 × 127, reading upwards, with the wedge below it.
Canvas MakeUnitLabelBitmap();
// The window icon (a small meter), `size` × `size`.
Canvas MakeMeterIcon(int size);

GraphBitmaps MakeGraphBitmaps();

// The strip bitmap id for a unit and its full-scale index.
int StripBitmapId(GraphUnit unit, int cpmFullScaleIndex, int doseFullScaleIndex);

}  // namespace vx
