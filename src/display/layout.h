#pragma once

#include "display/canvas.h"

namespace vx {

// The scope area in main-window client pixels, and the values derived from it.
inline constexpr int kScopeX = 15;
inline constexpr int kScopeY = 20;
inline constexpr int kScopeWidth = 176;
inline constexpr int kScopeHeight = 96;
inline constexpr int kScopeHalfHeight = kScopeHeight / 2;       // 48
inline constexpr int kScopeZeroY = kScopeY + kScopeHalfHeight;  // 68
inline constexpr int kMarkerColumnX = kScopeX + kScopeWidth;    // 191
inline constexpr int kMarkerColumnWidth = 15;

inline constexpr Rect kScopeBackgroundRect{kScopeX, kScopeY, kScopeX + kScopeWidth,
                                           kScopeY + kScopeHeight};  // (15, 20)-(191, 116)
// The marker column beside the scope, as the scope requests its repaint.
inline constexpr Rect kScopeMarkerRect{kMarkerColumnX, kScopeY - 4,
                                       kMarkerColumnX + kMarkerColumnWidth,
                                       kScopeY + kScopeHeight + 4};  // (191, 16)-(206, 120)
// What the scope draws: the background, the column left of it (the band's outline at a zero
// pre-trigger span) and the row below it (a trace clamped at the bottom).
inline constexpr Rect kScopeAreaRect{kScopeX - 1, kScopeY, kScopeX + kScopeWidth,
                                     kScopeY + kScopeHeight + 1};  // (14, 20)-(191, 117)

// The 24-hour trend graph.
inline constexpr int kGraphImageWidth = 1480;
inline constexpr int kGraphImageHeight = 223;
inline constexpr int kGraphBaselineRow = 207;
inline constexpr int kGraphMaxHeight = 207;
inline constexpr int kGraphXOrigin = 0;
inline constexpr int kGraphViewX = 40;
inline constexpr int kGraphViewY = 135;
inline constexpr int kGraphViewWidth = 350;
inline constexpr int kGraphViewHeight = 273;
inline constexpr int kGraphScrollMax = 1110;
inline constexpr int kStripX = 14;
inline constexpr int kStripWidth = 26;
inline constexpr Rect kGraphViewRect{kGraphViewX, kGraphViewY, kGraphViewX + kGraphViewWidth,
                                     kGraphViewY + kGraphViewHeight};  // (40, 135)-(390, 408)
inline constexpr Rect kGraphStripAndViewRect{kStripX, kGraphViewY, kGraphViewRect.right,
                                             kGraphViewRect.bottom};  // (14, 135)-(390, 408)

// The unit-change label.
inline constexpr int kUnitLabelWidth = 10;
inline constexpr int kUnitLabelHeight = 127;
inline constexpr int kUnitLabelTop = 10;

// The main window's outer size: a canvas this big holds every area the window copies.
inline constexpr int kWindowWidth = 768;
inline constexpr int kWindowHeight = 476;

}  // namespace vx
