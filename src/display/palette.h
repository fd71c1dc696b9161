#pragma once

#include "display/canvas.h"

namespace vx {

// The colours of the standard 16-colour palette that the graph images use.
inline constexpr Rgb kBlack = MakeRgb(0, 0, 0);
inline constexpr Rgb kNavy = MakeRgb(0, 0, 128);
inline constexpr Rgb kSilver = MakeRgb(192, 192, 192);
inline constexpr Rgb kBlue = MakeRgb(0, 0, 255);
inline constexpr Rgb kCyan = MakeRgb(0, 255, 255);
inline constexpr Rgb kRed = MakeRgb(255, 0, 0);
inline constexpr Rgb kYellow = MakeRgb(255, 255, 0);
inline constexpr Rgb kWhite = MakeRgb(255, 255, 255);

// The scope's own colours.
inline constexpr Rgb kDeadBandFill = MakeRgb(180, 180, 180);
inline constexpr Rgb kThresholdLine = MakeRgb(127, 200, 200);
inline constexpr Rgb kZeroLine = MakeRgb(127, 127, 127);
inline constexpr Rgb kScopeTrace = kYellow;
inline constexpr Rgb kMinuteTraceColor = kRed;
inline constexpr Rgb kFixedTraceColor = kYellow;

// The window's background (a button face) where the scope canvas shows no scope.
inline constexpr Rgb kWindowBackground = MakeRgb(240, 240, 240);

}  // namespace vx
