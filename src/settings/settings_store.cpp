/*
 * Carries the settings between the record and a device's INI file. A load reads the bytes, parses
 * them and converts each key's value into its field; a save parses the file afresh, sets its own
 * keys in that text and writes the whole text back, so other lines survive. A file that is there
 * but cannot be read still gives a load its missing-key values, but it blocks every save.
 */
#include "settings/settings_store.h"

#include "engine/pulse_detector.h"
#include "log/cp932.h"
#include "log/device_tag.h"
#include "log/one_line_text.h"
#include "settings/settings_file_io.h"
#include "settings/stored_values.h"
#include "settings/sync_controls.h"

namespace vx {

namespace {

constexpr std::string_view kFileSection = "FILE";
constexpr std::string_view kSettingSection = "SETTING";
constexpr std::string_view kTextSection = "TEXT";

// The keys as the program spells them (UTF-8 here, CP932 in the file).
constexpr std::string_view kCurrentDirKey = "CurrentDir ";
constexpr std::string_view kPulseShapeKey = "パルス形状";
constexpr std::string_view kPolarityKey = "極性";
constexpr std::string_view kZoomKey = "振幅増幅率";
constexpr std::string_view kThresholdKey = "トリガー閾値";
constexpr std::string_view kToneDeadTimeKey = "トーン不感時間[msec]";
constexpr std::string_view kPulseDeadTimeKey = "パルス不感時間[μsec]";
constexpr std::string_view kTriggerDelayKey = "トリガー遅延時間[msec]";
constexpr std::string_view kOffsetKey = "DCオフセット値";
constexpr std::string_view kFactorKey = "GM管換算係数";
constexpr std::string_view kTargetKey = "定確度カウント値";
constexpr std::string_view kOpenLogKey = "テキストを開く";

// Only the key is converted: the parsed text holds the file's own CP932 bytes, so a UTF-8 key
// would not match, while the section names are plain ASCII.
int32_t Read(const IniText& ini, std::string_view section, std::string_view key, int32_t fallback) {
    return IniInt(ini, section, ToCp932(key), fallback);
}

// The value goes in as given, so a caller whose value may hold more than ASCII must convert it to
// CP932 first, as is done for the log folder.
void Write(IniText& ini, std::string_view section, std::string_view key, std::string_view value) {
    SetIniValue(ini, section, ToCp932(key), value);
}

std::string UnreadableText(const std::string& path, const std::string& reason) {
    return path + " cannot be read (" + reason + "): the settings will not be saved";
}

}  // namespace

// A missing file does not count as unreadable, so the first save can still create it.
bool SettingsFileUnreadable(const std::string& path) {
    const SmallFile file = ReadSmallFile(path, kMaxSettingsFileBytes);
    return !file.bytes && !file.missing;
}

// The parts are simply joined: "/opt/x/" and "A" give "/opt/x/A.ini", but "/opt/x" would give
// "/opt/xA.ini".
std::string SettingsFilePathForTag(std::string_view programFolder, std::string_view deviceTag) {
    std::string path(programFolder);
    path += deviceTag;
    path += ".ini";
    return path;
}

std::string SettingsFilePath(std::string_view programFolder, std::string_view deviceName) {
    return SettingsFilePathForTag(programFolder, DeviceTag(deviceName));
}

void ReadSettings(const IniText& ini, CounterSettings& s) {
    // A missing key reads as the file would hold the default.
    const CounterSettings& d = kDefaultSettings;
    const std::string_view set = kSettingSection;
    // A fallback passes through the same conversion as a stored value, so it must be in the file's
    // unit first: microseconds here, milliseconds in the record. A default of 0.25 ms would be
    // handed over as 250.
    const int32_t pulseUs = TruncToInt(d.pulseDeadTimeMs * 1000);
    s.pulseShape =
        PulseShapeFromFile(Read(ini, set, kPulseShapeKey, static_cast<int32_t>(d.pulseShape)));
    s.polarityInverted = FlagFromFile(Read(ini, set, kPolarityKey, d.polarityInverted));
    s.amplitudeZoom = ZoomFromFile(Read(ini, set, kZoomKey, TruncToInt(d.amplitudeZoom)));
    s.triggerThreshold = Read(ini, set, kThresholdKey, d.triggerThreshold);
    s.toneDeadTimeMs =
        ToneDeadTimeFromFile(Read(ini, set, kToneDeadTimeKey, TruncToInt(d.toneDeadTimeMs)));
    s.pulseDeadTimeMs = PulseDeadTimeFromFile(Read(ini, set, kPulseDeadTimeKey, pulseUs));
    s.triggerDelayMs =
        TriggerDelayFromFile(Read(ini, set, kTriggerDelayKey, TruncToInt(d.triggerDelayMs)));
    s.dcOffset = DcOffsetFromFile(Read(ini, set, kOffsetKey, d.dcOffset));
    s.conversionFactor = FactorFromFile(Read(ini, set, kFactorKey, d.conversionFactor));
    s.fixedCountTarget = TargetFromFile(Read(ini, set, kTargetKey, d.fixedCountTarget));
    s.openLogAfterStop = FlagFromFile(Read(ini, kTextSection, kOpenLogKey, d.openLogAfterStop));
}

void WriteSettings(IniText& ini, const CounterSettings& s, std::string_view logFolder) {
    const std::string_view set = kSettingSection;
    Write(ini, kFileSection, kCurrentDirKey, ToCp932(OneLineText(logFolder)));
    Write(ini, set, kPulseShapeKey, IntText(static_cast<int32_t>(s.pulseShape)));
    Write(ini, set, kPolarityKey, IntText(s.polarityInverted));
    Write(ini, set, kZoomKey, ZoomText(s.amplitudeZoom));
    Write(ini, set, kThresholdKey, IntText(s.triggerThreshold));
    Write(ini, set, kToneDeadTimeKey, WholeText(s.toneDeadTimeMs));
    // The reverse of the load's conversion: 0.25 ms in the record is 250 in the file. Changing the
    // factor on one side only would shift the value at each save and load.
    Write(ini, set, kPulseDeadTimeKey, WholeText(s.pulseDeadTimeMs * 1000));
    Write(ini, set, kTriggerDelayKey, WholeText(s.triggerDelayMs));
    Write(ini, set, kOffsetKey, IntText(s.dcOffset));
    Write(ini, set, kFactorKey, IntText(s.conversionFactor));
    Write(ini, set, kTargetKey, IntText(s.fixedCountTarget));
    Write(ini, kTextSection, kOpenLogKey, IntText(s.openLogAfterStop));
}

SettingsFileText ReadSettingsFile(const std::string& path) {
    const SmallFile file = ReadSmallFile(path, kMaxSettingsFileBytes);
    SettingsFileText text;
    if (file.bytes) {
        text.ini = ParseIni(*file.bytes);
        // Done only after a successful read, so a load can change the file's mode on disk, while
        // an unreadable file keeps the mode it has.
        MakeUserWritable(path);
    } else if (!file.missing) {
        text.unreadable = UnreadableText(path, file.reason);
    }
    return text;
}

std::string LoadSettings(CounterSettings& settings, const std::string& path) {
    const SettingsFileText file = ReadSettingsFile(path);
    // Without a text, an empty one is read, so each lookup misses and the stored fields are still
    // overwritten, rather than keeping what the record held before.
    ReadSettings(file.ini ? *file.ini : IniText{}, settings);
    return file.unreadable;
}

bool SaveSettings(const CounterSettings& settings, std::string_view logFolder,
                  const std::string& path, std::string* error) {
    // Read again instead of kept from the load, so lines edited while the program ran are carried
    // over. For the stored settings and the log folder the record wins over such edits.
    const SmallFile file = ReadSmallFile(path, kMaxSettingsFileBytes);
    // The user's values, comments and other sections are in there: defaults must not replace them.
    if (!file.bytes && !file.missing) {
        if (error) *error = UnreadableText(path, file.reason);
        return false;
    }
    IniText ini = file.bytes ? ParseIni(*file.bytes) : IniText{};
    WriteSettings(ini, settings, logFolder);
    return WriteFileAtomically(path, SerializeIni(ini), error);
}

void LoadSettings(Meter& meter) {
    const std::string unreadable = LoadSettings(meter.settings, meter.names.settingsFilePath);
    // Has to follow the load, since the controls are set from the record; it also runs when the
    // file was unreadable, as the record has changed then too.
    SyncControlsFromSettings(meter);
    if (!unreadable.empty() && meter.window)
        meter.window->ShowStatus(StatusField::Settings, unreadable);
}

// True means there is no failure to report, not that a file was written: both early returns give
// it without saving.
bool SaveSettings(Meter& meter) {
    if (meter.names.settingsFilePath.empty()) return true;
    // Told at startup already: keeping the file is what the user was promised.
    if (SettingsFileUnreadable(meter.names.settingsFilePath)) return true;
    std::string error;
    // This call checks the file once more, so one that became unreadable since the test above
    // fails here, is left as it was and is reported below.
    if (SaveSettings(meter.settings, meter.names.logFolder, meter.names.settingsFilePath, &error))
        return true;
    if (meter.window)
        meter.window->ShowStatus(StatusField::Settings, "設定を保存できません: " + error);
    return false;
}

}  // namespace vx
