#pragma once

#include <string>
#include <vector>

#include "engine/counter_settings.h"

namespace vx {

inline constexpr const char* kNoDeviceEntry = "入力デバイスが見つかりません";

// The entries of the dialog's lists, index 0 first.
const std::vector<std::string>& ZoomEntries();                      // "0.5", "1" ... "5", "10"
const std::vector<std::string>& DeadTimeEntries(PulseShape shape);  // "0".."80" / "0.0".."1.0"
const std::vector<std::string>& TriggerDelayEntries();              // "0" ... "10"
const std::vector<std::string>& TargetEntries();                    // "10" ... "1000"
const std::vector<std::string>& CpmScaleEntries();                  // "20", "100", "200", "1000"
const std::vector<std::string>& DoseScaleEntries();  // "0.20", "1.00", "2.00", "10.0"

// The zoom of a `ZoomCombo` index; the index of a zoom (-1 when no entry equals it exactly).
double ZoomOfIndex(int index);
int ZoomIndex(double zoom);

// The target of a `DialogTargetCombo` index (no selection: 100); the index of a target (-1 when
// no entry equals it).
int32_t TargetOfIndex(int index);
int TargetIndexExact(int32_t target);

}  // namespace vx
