#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/counter_settings.h"
#include "present/meter.h"
#include "settings/ini_text.h"

namespace vx {

// "%s%s%s.ini": the program's folder (ending in "/"; there is no drive here) and the device tag.
std::string SettingsFilePathForTag(std::string_view programFolder, std::string_view deviceTag);

// The settings file of the device named `deviceName`: one file per device.
std::string SettingsFilePath(std::string_view programFolder, std::string_view deviceName);

// The eleven stored settings from an INI text, each missing or unreadable key taking its
// missing-key value.
void ReadSettings(const IniText& ini, CounterSettings& settings);

// Sets the log folder and the eleven stored settings in the INI text, in the file's order.
void WriteSettings(IniText& ini, const CounterSettings& settings, std::string_view logFolder);

// The eleven stored settings from the file at `path`; a missing or unreadable file gives the
// missing-key values. A file that was read and that the user cannot write is made writable.
// Returns, for a file that is there but cannot be read, the text telling that it will not be
// saved; empty otherwise.
std::string LoadSettings(CounterSettings& settings, const std::string& path);

// The settings file's text, for the startup's resolution: none when the file is missing or
// cannot be read; then `unreadable` tells the latter (it will not be saved). A file that was read
// and that the user cannot write is made writable.
struct SettingsFileText {
    std::optional<IniText> ini;
    std::string unreadable;
};
SettingsFileText ReadSettingsFile(const std::string& path);

// A file is at `path` but cannot be read: a save would replace the user's lines with defaults.
bool SettingsFileUnreadable(const std::string& path);

// Writes the file at `path` atomically, keeping every line of it that holds no stored setting.
// `logFolder` is recorded but never read back. False, with the reason in `error`, on failure,
// also when a file is there that cannot be read (it is never saved over).
bool SaveSettings(const CounterSettings& settings, std::string_view logFolder,
                  const std::string& path, std::string* error);

// The program's load at startup: from `settingsFilePath`, then the condition controls follow.
// A file that cannot be read is told in the status line, once: it will not be saved.
void LoadSettings(Meter& meter);

// The program's save at close, to `settingsFilePath` with `logFolder`. Nothing is saved while
// the path is empty (startup failed before forming it) or the file there could not be read.
// A failure is told in the status line.
bool SaveSettings(Meter& meter);

}  // namespace vx
