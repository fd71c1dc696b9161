/*
 * Shows the current settings in the window's controls and in the dead-time list of an open dialog.
 * Two index functions map a value to a list entry, and the SyncControlsFromSettings overloads push
 * the results out. Nothing is read back from the controls.
 */
#include "settings/sync_controls.h"

#include <cmath>
#include <cstdio>

#include "settings/dialog_lists.h"

namespace vx {

int TargetCountIndex(int32_t target) {
    const int index = TargetIndexExact(target);
    return index >= 0 ? index : kDefaultTargetIndex;
}

int DeadTimeEntryIndex(PulseShape shape, double deadTimeMs) {
    const bool tone = shape == PulseShape::Tone;
    // Adding half a step before truncation rounds to the nearest entry. Tone steps by 10 ms, so 16
    // gives 2.1 and entry 2; a pulse's 0.27 ms gives 3.2 and entry 3. A tone of 86 ms gives 9.1,
    // past the last entry, hence -1.
    const double position = tone ? (deadTimeMs + 5) * 0.1 : (deadTimeMs + 0.05) * 10;
    const int entries = tone ? kToneDeadTimeEntries : kPulseDeadTimeEntries;
    // Truncation toward zero: a value a little below 0 still lands on entry 0.
    if (std::isnan(position) || position <= -1.0 || position >= entries) return -1;
    return static_cast<int>(position);
}

void SyncControlsFromSettings(const CounterSettings& s, WindowOps& window,
                              DeadTimeList* dialogList) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", s.conversionFactor);
    window.SetText(Control::FactorEdit, text);

    const bool tone = s.pulseShape == PulseShape::Tone;
    window.SetChecked(tone ? Control::ToneRadio : Control::PulseRadio, true);
    window.SetChecked(tone ? Control::PulseRadio : Control::ToneRadio, false);

    window.SetSelection(Control::TargetCountCombo, TargetCountIndex(s.fixedCountTarget));

    if (dialogList)
        dialogList->SelectDeadTimeEntry(DeadTimeEntryIndex(s.pulseShape, CurrentDeadTimeMs(s)));
}

void SyncControlsFromSettings(Meter& meter, DeadTimeList* dialogList) {
    if (meter.window) {
        // This overload updates the dialog's list too, so the other branch is needed only when
        // there is no window.
        SyncControlsFromSettings(meter.settings, *meter.window, dialogList);
    } else if (dialogList) {
        dialogList->SelectDeadTimeEntry(
            DeadTimeEntryIndex(meter.settings.pulseShape, CurrentDeadTimeMs(meter.settings)));
    }
}

}  // namespace vx
