#pragma once

#include <cstdint>
#include <string_view>

#include "present/meter.h"
#include "settings/dialog_controls.h"
#include "settings/sync_controls.h"

namespace vx {

// The settings dialog's handlers, over its controls, the meter and the host. The Qt dialog calls
// them; none of them touches a widget itself.

// An edit's text as a decimal integer: leading blanks, an optional sign, the digits up to the
// first other character, held to the 32-bit range; no digits give 0.
int32_t ParseEditInt(std::string_view text);

// The dialog's dead-time list as the hook `SyncControlsFromSettings` selects in.
class DialogDeadTimeList final : public DeadTimeList {
  public:
    explicit DialogDeadTimeList(DialogControls& controls) : controls_(controls) {}
    void SelectDeadTimeEntry(int index) override;

  private:
    DialogControls& controls_;
};

// Each page's initialisation, in page order ("0_INPUT" first); "2_GEIGER" syncs the controls.
void InitInputPage(Meter& meter, DialogHost& host, DialogControls& controls);
void InitPulsePage(Meter& meter, DialogControls& controls);
void InitGeigerPage(Meter& meter, DialogControls& controls);
void InitTargetPage(Meter& meter, DialogControls& controls);
void InitLogPage(Meter& meter, DialogControls& controls);
void InitGraphPage(Meter& meter, DialogControls& controls);
void InitDialogPages(Meter& meter, DialogHost& host, DialogControls& controls);

// The Tone or Pulse option, acting the moment it is clicked (also when it was already chosen).
void OnShapeChosen(Meter& meter, DialogControls& controls, PulseShape shape);

// OK: the controls applied to the record (the device part only while no measurement runs).
// A list left without a selection keeps the field it sets, except the target (100).
void ApplyDialogOk(Meter& meter, DialogHost& host, DialogControls& controls);

// "Default": the dialog's default values, in the record and the controls at once.
void ApplyDialogDefault(Meter& meter, DialogControls& controls);

}  // namespace vx
