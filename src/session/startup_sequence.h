#pragma once

#include <cstdint>
#include <string>

#include "session/meter_station.h"
#include "settings/settings_resolution.h"

namespace vx {

// What the startup needs of a front end: its device list, and the steps only the window (or
// only the headless run) takes. The order of the steps is the sequence's.
class StartupFront {
  public:
    virtual ~StartupFront() = default;
    virtual uint32_t DeviceCount() = 0;
    virtual std::string DeviceName(int32_t index) = 0;
    // Between the settings and the device: the window shows itself, the headless run starts its
    // links. False ends the startup.
    virtual bool BeforeCapture() { return true; }
    // Prepares the buffers and the history and opens device `index`; false, with the reason.
    virtual bool OpenInput(int32_t index, std::string* reason) = 0;
};

enum class StartupOutcome {
    Capturing,       // the device opened; the initial display is set
    WithoutCapture,  // the device did not open (the front tells the user)
    NoDevices,       // "No input devices !" was shown
    NoDataFolder,    // the data folder is missing (the front tells the user)
    Ended,           // BeforeCapture said no
};

// The one startup of the window and the headless run: the startup settings, the device's name,
// today's log folder and the names, the settings resolved once (the settings file with
// `overrides`, the command line's, over it), then the device and the initial display.
// `dataFolder` (ending in "/") empty: there is none.
StartupOutcome RunStartup(MeterStation& station, StartupFront& front, int32_t deviceIndex,
                          const std::string& dataFolder, const SettingOverrides& overrides,
                          std::string* openError = nullptr);

inline constexpr const char* kNoDevicesText = "No input devices !";
inline constexpr const char* kNoDevicesCaption = "Error";
inline constexpr const char* kNoProgramPathText = "ファイルが読めません";
inline constexpr const char* kNoProgramPathCaption = "Error 9999";

}  // namespace vx
