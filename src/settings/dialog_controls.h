#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The settings dialog's controls that the program addresses, by their template ids.
enum class DialogControl : int {
    DialogToneRadio = 1001,
    DialogPulseRadio = 1002,
    UnitCpmRadio = 1003,
    ThresholdEdit = 1004,
    OffsetEdit = 1005,
    DialogFactorEdit = 1006,
    OpenLogCheck = 1008,
    DeadTimeCombo = 1009,
    TriggerDelayCombo = 1010,
    InvertCheck = 1013,
    ZoomCombo = 1014,
    DialogTargetCombo = 1016,
    DeviceCombo = 1020,
    LogNameField = 1021,
    LogFolderField = 1022,
    CpmScaleCombo = 1024,
    MinuteTraceCheck = 1025,
    FixedTraceCheck = 1026,
    UnitDoseRadio = 1027,
    DoseScaleCombo = 1028,
};

// The operations the dialog's handlers need of its controls. Texts are UTF-8. The Qt dialog
// implements it over its widgets; tests use a recorder.
class DialogControls {
  public:
    virtual ~DialogControls() = default;
    virtual void SetText(DialogControl control, std::string_view text) = 0;
    virtual std::string Text(DialogControl control) const = 0;
    // Checking one radio button of a page clears the other.
    virtual void SetChecked(DialogControl control, bool checked) = 0;
    virtual bool IsChecked(DialogControl control) const = 0;
    // Empties a list and fills it with `entries`; nothing is selected afterwards.
    virtual void SetEntries(DialogControl control, const std::vector<std::string>& entries) = 0;
    // -1, or an index beyond the list, leaves it without a selection.
    virtual void SetSelection(DialogControl control, int index) = 0;
    virtual int Selection(DialogControl control) const = 0;
    virtual void SetEnabled(DialogControl control, bool enabled) = 0;
};

// What the dialog needs of the capture layer, which the program supplies.
class DialogHost {
  public:
    virtual ~DialogHost() = default;
    // The input devices, counted anew.
    virtual int DeviceCount() = 0;
    // The name the device list reports for `index`; empty when there is no such device.
    virtual std::string DeviceName(int index) = 0;
    // Closes the capture device and opens it again on the record's `deviceIndex`.
    virtual void ReopenDevice() = 0;
    // Each step the dialog takes on the meter runs through here: a window whose counting has
    // a thread of its own holds the meter for the step.
    virtual void WithMeter(const std::function<void()>& step) { step(); }
};

}  // namespace vx
