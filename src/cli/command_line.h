#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/coincidence_options.h"
#include "cli/setting_options.h"
#include "cli/spectrum_options.h"
#include "engine/clock.h"
#include "fleet/fleet_options.h"
#include "settings/settings_resolution.h"

namespace vx {

enum class RunMode {
    Window,
    Headless,
    ListDevices,
    Analyze,
    Plot,
    Spectrum,
    MqttForget,
    Help,
    Version,
    UsageError
};

struct CommandLine {
    RunMode mode = RunMode::Window;
    // The argument that is not an option, read as a decimal integer; 0 when none.
    int instanceNumber = 0;
    bool hasInstanceArgument = false;
    std::string lastArgument;  // that argument as typed: --analyze takes it as the recording
    std::vector<std::string> arguments;  // every argument that is not an option, in order
    std::vector<std::string> given;      // the options given, by name, in order
    std::string inputFile;               // a recording to use as the input device
    std::string dataDir;                 // the log folder and the settings file go here instead
    std::string deviceText;              // --device: a device number or part of a device's name
    bool fast = false;                   // replay a recording as fast as the machine allows
    int minutes = 0;                     // stop after this many minutes of sound; 0 = no limit
    bool hasStartTime = false;
    LocalTime startTime;  // as typed: with its offset when one was given, else none
    bool startTimeHasOffset = false;
    SettingOverrides settings;       // applied over the settings file's values
    FleetOptions fleet;              // alarms, MQTT and metrics
    CoincidenceOptions coincidence;  // two tubes on the two channels
    SpectrumOptions spectrum;        // --spectrum and its options
    std::string error;               // for UsageError
    std::string language;            // "ja" or "en" from --lang; empty: the locale's
    std::string plotFile;            // --plot: a data file to draw without a window
    std::string plotOut;      // --plot-out: the PNG it goes to (default: the data file's, .png;
                              // --analyze: its picture, drawn only when asked for)
    std::string eventsFile;   // --events: the JSON lines of the events go here; "-" is stdout
    bool noDataFile = false;  // --no-data-file: no .csv beside the log
    std::string uploadsFile;  // --uploads: the services to upload to; empty: uploads.ini beside
                              // the settings file, when there is one

    int analyzeSeconds = 0;  // --seconds: how much to listen to or read; 0 = the default

    // The options as given; `mode` is what they add up to.
    bool headless = false;
    bool listDevices = false;
    bool help = false;
    bool version = false;
    bool analyze = false;
};

// One row per option: the parser, the usage text and the tests all read this table, so a new
// option is one row here (and its field in CommandLine).
struct OptionRow {
    const char* name;       // without the leading "--"
    const char* valueName;  // shown in the usage; nullptr for an option that takes no value
    const char* help;       // its lines in the usage; nullptr: named on the closing line
    // Takes the value (empty for an option without one); false with `error` set when unusable.
    bool (*apply)(CommandLine& cl, const std::string& value, std::string& error);
};

std::span<const OptionRow> CommandOptions();

// Options begin with "--" (also "-h") and are spelt out in full, each given once; every other
// argument, "-1" included, is the instance number (at most one, a whole number) or, with
// --analyze, the recording.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Leading blanks, an optional sign and digits, nothing else, within a 32-bit int; nothing for
// any other text ("usb", "2abc", "4294967296").
std::optional<int> ReadInstanceNumber(std::string_view text);

std::string UsageText();

// Help, Version and a usage error print their text and give the exit code (0, 0, 2); the modes
// that run give nothing.
std::optional<int> AnswerWithoutRunning(const CommandLine& cl);

inline constexpr const char* kVersionText = "Vextrion 1.05";
// "1.05": the number alone, for the metrics and the broker.
inline constexpr const char* kVersionNumber = kVersionText + 9;

// The folder of the running program with its trailing "/", empty when it cannot be had.
std::string ProgramFolder();

}  // namespace vx
