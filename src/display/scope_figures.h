#pragma once

#include <cstdint>

#include "engine/counter_settings.h"

namespace vx {

// The scope's scale for the current shape, in its own pixels: what the last block drew with,
// left for the mouse handlers. Each shape's dead-time band keeps its width while the other is on.
struct ScopeFigures {
    double pixelsPerMs = 0.0;
    int32_t triggerDelayPx = 0;
    int32_t pulseDeadTimePx = 0;
    int32_t toneDeadTimePx = 0;
};

// Pixels per ms across the scope's width: a Tone snapshot spans 100 ms, a Pulse snapshot as many
// frames as the scope has columns (so it scales with the block it was cut from).
double ScopePixelsPerMs(PulseShape shape, int32_t blockBytes);

// The figures for the current shape and a block of `blockBytes`.
void UpdateScopeFigures(const CounterSettings& settings, int32_t blockBytes, ScopeFigures& figures);

// The width of the dead-time band for the current shape.
int32_t DeadTimeBandPx(const CounterSettings& settings, const ScopeFigures& figures);

// The stretch of the history a snapshot shows for a trigger point at history byte `at`: the
// trigger delay before it, a whole block for Tone, a column's frame each for Pulse.
struct ScopeShot {
    int32_t start = 0;
    int32_t spanBytes = 0;
    bool fits = false;  // inside the history; a block shorter than the delay gets no snapshot
};

ScopeShot PlanScopeShot(const CounterSettings& settings, int32_t at, int32_t blockBytes);

}  // namespace vx
