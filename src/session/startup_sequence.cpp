/*
 * Carries a front end from default settings to an open input device, stopping early with an
 * outcome that names the reason. Each step feeds the next: the device's name gives the settings
 * file's path, and that file with the overrides gives the settings in force before the device
 * opens.
 */
#include "session/startup_sequence.h"

#include "session/measurement_control.h"
#include "settings/settings_store.h"
#include "settings/sync_controls.h"

namespace vx {

StartupOutcome RunStartup(MeterStation& station, StartupFront& front, int32_t deviceIndex,
                          const std::string& dataFolder, const SettingOverrides& overrides,
                          std::string* openError) {
    Meter& m = station.meter;
    ApplyStartupSettings(m.settings);
    SyncControlsFromSettings(m);
    m.settings.deviceIndex = deviceIndex;
    if (front.DeviceCount() == 0) {
        m.window->ShowMessage(kNoDevicesText, kNoDevicesCaption, MessageIcon::Error, false);
        return StartupOutcome::NoDevices;
    }
    // Needed before FormStartupNames, which builds the log and settings paths from it.
    m.names.deviceName = front.DeviceName(deviceIndex);
    if (dataFolder.empty()) return StartupOutcome::NoDataFolder;

    // The folder the program keeps its files in: the settings dialog forms the settings path in it.
    m.names.programFolder = dataFolder;
    FormStartupNames(station, dataFolder);
    const SettingsFileText file = ReadSettingsFile(m.names.settingsFilePath);
    m.settings = ResolveSettings(m.settings, file.ini ? &*file.ini : nullptr, overrides);
    // The controls still show the startup values from the first sync, so they are set again from
    // the resolved settings.
    SyncControlsFromSettings(m);
    // Told once: the file will not be saved over.
    if (!file.unreadable.empty()) m.window->ShowStatus(StatusField::Settings, file.unreadable);
    if (!front.BeforeCapture()) return StartupOutcome::Ended;

    std::string reason;
    if (!front.OpenInput(deviceIndex, &reason)) {
        if (openError) *openError = reason;
        return StartupOutcome::WithoutCapture;
    }
    // Reached only with the device open; after a failed open the counting state and the graph are
    // left as they were.
    ShowInitialState(station);
    return StartupOutcome::Capturing;
}

}  // namespace vx
