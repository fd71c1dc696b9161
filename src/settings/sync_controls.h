#pragma once

#include <cstdint>

#include "engine/counter_settings.h"
#include "present/meter.h"
#include "present/window_ops.h"

namespace vx {

// The settings dialog's dead-time list, which exists only while the dialog is open.
class DeadTimeList {
  public:
    virtual ~DeadTimeList() = default;
    // Selects entry `index` of the list; -1 leaves it without a selection.
    virtual void SelectDeadTimeEntry(int index) = 0;
};

inline constexpr int kToneDeadTimeEntries = 9;    // "0", "10", ... "80"
inline constexpr int kPulseDeadTimeEntries = 11;  // "0.0", "0.1", ... "1.0"
inline constexpr int kDefaultTargetIndex = 3;     // "100"

// The index of `target` in the target-count list (10, 20, 50, 100, 200, 500, 1000); any other
// value gives the index of 100.
int TargetCountIndex(int32_t target);

// The dead-time list's entry nearest to `deadTimeMs`, halfway going up; -1 when the value lies
// beyond every entry.
int DeadTimeEntryIndex(PulseShape shape, double deadTimeMs);

// Makes the main window's condition controls (and the dialog's dead-time list, when given) show
// the current settings: FactorEdit, ToneRadio/PulseRadio, TargetCountCombo, DeadTimeCombo.
void SyncControlsFromSettings(const CounterSettings& settings, WindowOps& window,
                              DeadTimeList* dialogList);

// The same for the meter's settings and window (the window part is skipped without one).
void SyncControlsFromSettings(Meter& meter, DeadTimeList* dialogList = nullptr);

}  // namespace vx
