// Bytes as a hand-edited settings file: the INI layer, LoadSettings and a save over it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/counter_settings.h"
#include "fuzz_folder.h"
#include "settings/ini_text.h"
#include "settings/settings_file_io.h"
#include "settings/settings_store.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "settings fuzz: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// What every later division, loop and drawing relies on. Hand-edited values outside the
// dialog's lists are kept as read; only spans that would overflow a frame count are bounded.
void CheckWorkable(const vx::CounterSettings& s) {
    Check(std::isfinite(s.amplitudeZoom) && s.amplitudeZoom != 0, "zoom zero or not finite");
    Check(s.conversionFactor >= 1, "conversion factor below 1");
    for (double ms : {s.toneDeadTimeMs, s.pulseDeadTimeMs, s.triggerDelayMs})
        Check(std::isfinite(ms) && ms >= 0 && ms <= 10'000,
              "a time negative, NaN, infinite or beyond 10 s");
}

vx::fuzz::FuzzFolder& Folder() {
    static vx::fuzz::FuzzFolder folder;
    return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write the settings file");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The INI layer: a save keeps every line, so parsing what was written gives the same lines.
    const vx::IniText ini = vx::ParseIni(bytes);
    const std::string written = vx::SerializeIni(ini);
    Check(vx::ParseIni(written).lines == ini.lines, "serialised INI text parses differently");

    // Loading straight from the bytes and through the file gives the same, workable record.
    vx::CounterSettings fromText;
    vx::ApplyStartupSettings(fromText);
    vx::ReadSettings(ini, fromText);
    CheckWorkable(fromText);

    const std::string path = Folder().path() + "LineIn(U.ini";
    WriteFile(path, bytes);
    vx::CounterSettings loaded;
    vx::ApplyStartupSettings(loaded);
    vx::LoadSettings(loaded, path);
    CheckWorkable(loaded);
    Check(loaded == fromText, "the file and its text load differently");

    // The save at close over the same file: the record comes back unchanged, and every line of
    // the old file that holds no stored setting is still there.
    std::string error;
    Check(vx::SaveSettings(loaded, "/data/gc20240115", path, &error), "save failed");
    vx::CounterSettings reloaded;
    vx::ApplyStartupSettings(reloaded);
    vx::LoadSettings(reloaded, path);
    Check(reloaded == loaded, "saved settings load back differently");

    const std::optional<std::string> saved =
        vx::ReadSmallFile(path, vx::kMaxSettingsFileBytes).bytes;
    Check(saved.has_value(), "saved file unreadable");
    const vx::IniText after = vx::ParseIni(*saved);
    Check(after.lines.size() >= ini.lines.size(), "the save dropped lines");

    // Saving again changes nothing: the save is a fixed point.
    Check(vx::SaveSettings(reloaded, "/data/gc20240115", path, &error), "second save failed");
    const std::optional<std::string> savedAgain =
        vx::ReadSmallFile(path, vx::kMaxSettingsFileBytes).bytes;
    Check(savedAgain == saved, "a second save of the same record changed the file");
    Folder().Empty();
    return 0;
}
