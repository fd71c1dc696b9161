/*
 * Turns argv into a CommandLine whose mode tells the caller what to run, and answers help, version
 * and usage errors itself. ReadOptions checks names and values one at a time against the table
 * from CommandOptions; ParseCommandLine then checks the combinations, so the order of its tests
 * decides which mode wins and which message the user sees. The help text is built from the same
 * table. Parsing goes through getopt's global variables, so two threads must not parse at once.
 */
#include "cli/command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "cli/data_folder.h"
#include "fleet/fleet_outputs.h"

namespace vx {

namespace {

// getopt_long's codes for the table's rows start past every character, "-h" included.
constexpr int kFirstRowCode = 256;

// The option's name as typed, without any "=value".
std::string TypedName(std::string_view arg) {
    // Without a '=' find gives npos, and substr then keeps the whole argument.
    return std::string(arg.substr(0, arg.find('=')));
}

// "-1", "-" and "-hx" are instance numbers and "--" is passed over: getopt would read them as
// short options or as the end of the options, so they go to it behind a blank.
bool NeedsShield(std::string_view arg) {
    if (arg == "--") return true;
    // Left bare are "-h", "--" followed by at least one character, and whatever does not start
    // with a dash, the empty argument included.
    return arg.size() >= 1 && arg[0] == '-' && arg != "-h" && !(arg.size() > 2 && arg[1] == '-');
}

// Every option and value is checked here, in the order given; the first fault is the message.
bool ReadOptions(int argc, const char* const* argv, CommandLine& cl) {
    const std::span<const OptionRow> rows = CommandOptions();
    std::vector<option> longOptions;
    // With a null flag getopt returns the row's code, or leaves it in optopt on an error, so
    // subtracting kFirstRowCode finds the row again: row 3 travels as 259.
    for (size_t r = 0; r < rows.size(); ++r)
        longOptions.push_back({rows[r].name, rows[r].valueName ? required_argument : no_argument,
                               nullptr, kFirstRowCode + static_cast<int>(r)});
    // getopt_long finds the end of the table by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // These strings own the text that args, and later optarg, point into. Both vectors get their
    // full size first, since moving a short string would leave its pointer dangling.
    std::vector<std::string> shielded(static_cast<size_t>(argc));
    std::vector<char*> args(static_cast<size_t>(argc) + 1, nullptr);
    for (int i = 0; i < argc; ++i) {
        const auto at = static_cast<size_t>(i);
        shielded[at] = (i > 0 && NeedsShield(argv[i]) ? " " : "") + std::string(argv[i]);
        args[at] = shielded[at].data();
    }
    // A value getopt hands back may be a shielded "-1": give it as it was typed.
    auto original = [&](const char* value) -> std::string {
        // Compares addresses, not text: for "--device -1" optarg is the start of the shielded "
        // -1", so the typed "-1" is returned. In "--device=-1" the value lies inside a word that
        // was never shielded, and it is returned as it stands.
        for (int i = 1; i < argc; ++i)
            if (value == args[static_cast<size_t>(i)] && NeedsShield(argv[i])) return argv[i];
        return value;
    };

    optind = 0;  // glibc: start afresh, this may be the second parse in a process
    // getopt prints nothing itself; the message goes into cl.error.
    opterr = 0;
    for (;;) {
        // Taken before the call, which moves optind on; 0 stands for a fresh start at argument 1.
        // As "-hx" is shielded, no group of short options can keep optind on the same word for two
        // rounds.
        const int element = optind == 0 ? 1 : optind;
        // The leading '-' returns plain arguments in place with code 1 and keeps getopt from
        // reordering args, so `element` stays a valid index into argv. The ':' after it makes a
        // missing value come back as ':' instead of '?'.
        const int code = getopt_long(argc, args.data(), "-:h", longOptions.data(), nullptr);
        // Must come before argv[element] is read: at the end that index is argc, past the last
        // argument.
        if (code == -1) return true;
        const std::string_view typed = argv[element];
        if (code == 1) {
            // It does not end the options here: a "--headless" after it still counts as an option.
            if (std::string_view(argv[element]) == "--") continue;
            // Taken from argv and not from optarg, so the shielding blank stays behind.
            cl.arguments.push_back(argv[element]);
            cl.lastArgument = argv[element];
            continue;
        }
        if (code == 'h') {
            // Reading goes on, so a bad option after "-h" is still reported; "-h" is not entered
            // in `given` and may be repeated.
            cl.help = true;
            continue;
        }
        const std::string name = TypedName(typed);
        // An unknown or ambiguous long name leaves 0 in optopt. A value given to an option that
        // takes none leaves that row's code, so it passes on to the checks below.
        if (code == '?' && optopt < kFirstRowCode) {
            cl.error = "unknown option " + name;
            return false;
        }
        const int row = (code == '?' || code == ':' ? optopt : code) - kFirstRowCode;
        const OptionRow& o = rows[static_cast<size_t>(row)];
        // getopt takes "--head" for "--headless"; a name is spelt out in full here.
        if (name != "--" + std::string(o.name)) {
            cl.error = "unknown option " + name;
            return false;
        }
        if (code == '?') {
            cl.error = "option " + name + " takes no value";
            return false;
        }
        if (code == ':') {
            cl.error = "option " + name + " needs a value";
            return false;
        }
        // Both "--input=" and an empty word after "--input" arrive here as an empty value and are
        // refused.
        const std::string value = o.valueName ? original(optarg) : std::string();
        if (o.valueName && value.empty()) {
            cl.error = "option " + name + " needs a non-empty value";
            return false;
        }
        // Given twice, one of the two would be dropped without a word.
        if (std::find(cl.given.begin(), cl.given.end(), o.name) != cl.given.end()) {
            cl.error = "option " + name + " is given twice";
            return false;
        }
        // Stored without the dashes, as the allowed lists in ParseCommandLine spell the names.
        cl.given.push_back(o.name);
        if (!o.apply(cl, value, cl.error)) return false;
    }
}

}  // namespace

std::optional<int> ReadInstanceNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // from_chars accepts a minus but no plus, so one plus is dropped, and only before a digit:
    // "+7" gives 7, while "+-7" keeps its plus and is refused.
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the text and fit an int: "12a", "7 " and 99999999999 are refused, "-1"
    // is accepted.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    if (!ReadOptions(argc, argv, cl)) {
        cl.mode = RunMode::UsageError;
        return cl;
    }
    // Changes cl and returns a copy of it, so a failed check can end the parse in one return
    // statement.
    auto usage = [&](std::string message) {
        cl.mode = RunMode::UsageError;
        cl.error = std::move(message);
        return cl;
    };
    // Answered before any combination is checked, so "-h --fast" shows the help; help also wins
    // over version.
    if (cl.help) {
        cl.mode = RunMode::Help;
        return cl;
    }
    if (cl.version) {
        cl.mode = RunMode::Version;
        return cl;
    }
    // What each mode that measures nothing takes; any other option would be dropped unread.
    auto onlyThese = [&](const char* mode, std::initializer_list<std::string_view> allowed,
                         size_t arguments) -> std::optional<CommandLine> {
        // `given` holds the mode's own option too, so each allowed list has to name it.
        for (const std::string& name : cl.given)
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                return usage(std::string(mode) + " does not go with --" + name);
        if (cl.arguments.size() > arguments)
            return usage(std::string(mode) + " takes no further argument, not \"" +
                         cl.arguments[arguments] + "\"");
        return std::nullopt;
    };
    if (cl.listDevices) {
        if (auto refused = onlyThese("--list-devices", {"list-devices", "input", "lang"}, 0))
            return *refused;
        cl.mode = RunMode::ListDevices;
        return cl;
    }
    if (cl.analyze) {
        // The frequent mistakes get their own wording first; onlyThese below would refuse them
        // with a more general message.
        if (cl.headless || cl.fast || cl.minutes > 0 || cl.hasStartTime)
            return usage(
                "--analyze measures nothing: it takes no --headless, --fast, --minutes "
                "or --start-time");
        if (!cl.plotFile.empty())
            return usage(
                "--analyze draws its picture with --plot-out FILE.png (--plot is a data file's "
                "plot)");
        if (cl.analyzeSeconds > 3600) return usage("--seconds with --analyze is at most 3600");
        // A source chosen by option leaves no room for a bare FILE: "--analyze --device X a.wav"
        // is refused.
        const bool chosen = !cl.inputFile.empty() || !cl.deviceText.empty();
        if (auto refused = onlyThese("--analyze",
                                     {"analyze", "input", "device", "seconds", "plot-out", "lang"},
                                     chosen ? 0 : 1))
            return *refused;
        if (!chosen && !cl.arguments.empty()) cl.inputFile = cl.arguments.front();
        // Equal means that neither or both were given; exactly one source must remain.
        if (cl.inputFile.empty() == cl.deviceText.empty())
            return usage("--analyze needs a recording FILE or --device N|TEXT");
        cl.mode = RunMode::Analyze;
        return cl;
    }
    if (!cl.plotOut.empty() && cl.plotFile.empty())
        return usage("--plot-out needs --plot DATA.csv (or --analyze)");
    if (!cl.plotFile.empty()) {
        if (cl.headless) return usage("--plot draws without measuring: leave out --headless");
        if (auto refused = onlyThese("--plot draws one data file and measures nothing: it",
                                     {"plot", "plot-out", "lang"}, 0))
            return *refused;
        cl.mode = RunMode::Plot;
        return cl;
    }
    if (cl.arguments.size() > 1)
        return usage("one device number at most, not \"" + cl.arguments[0] + "\" and \"" +
                     cl.arguments[1] + "\"");
    if (!cl.arguments.empty()) {
        const std::optional<int> number = ReadInstanceNumber(cl.arguments[0]);
        if (!number)
            return usage("the device number must be a whole number, not \"" + cl.arguments[0] +
                         "\" (--device TEXT chooses a device by its name)");
        // The flag keeps a typed 0 apart from the default 0, which the clash with --device below
        // depends on.
        cl.instanceNumber = *number;
        cl.hasInstanceArgument = true;
    }
    // Each path in this branch returns, so the clash of --device and --input is tested here as
    // well as further down.
    if (cl.spectrum.requested) {
        if (!cl.deviceText.empty() && !cl.inputFile.empty())
            return usage("--device and --input both choose the input; give one of them");
        if (!cl.headless) {
            // The Spectrum window alone: it shows the spectrum and saves it when asked.
            if (!cl.fleet.mqttUrl.empty() || !cl.fleet.metrics.empty() || !cl.eventsFile.empty())
                return usage(
                    "the Spectrum window logs no rate: --mqtt, --metrics and --events go with "
                    "--headless --spectrum");
            // The mode is the same as the meter window's; spectrum.requested tells the two apart.
            cl.mode = RunMode::Window;
            return cl;
        }
        if (cl.spectrum.out.empty()) return usage("--spectrum needs --spectrum-out FILE");
        if (std::string fleet = FleetUsageError(cl.fleet); !fleet.empty()) return usage(fleet);
        if (cl.fleet.mqttForget)
            return usage("--mqtt-forget measures nothing: leave out --spectrum");
        cl.mode = RunMode::Spectrum;
        return cl;
    }
    if (!cl.spectrum.out.empty() || !cl.spectrum.calibration.empty() ||
        !cl.spectrum.background.empty() || !cl.spectrum.shape.empty())
        return usage(
            "--spectrum-out, --calibration, --background and --spectrum-shape go with "
            "--spectrum");
    // Reached only when neither --analyze nor --spectrum was given, since both have returned by
    // now.
    if (cl.analyzeSeconds > 0) return usage("--seconds goes with --analyze or --spectrum");
    if (!cl.headless && (cl.fast || cl.minutes > 0 || cl.hasStartTime))
        return usage("--fast, --minutes and --start-time need --headless");
    if (!cl.deviceText.empty() && !cl.inputFile.empty())
        return usage("--device and --input both choose the input; give one of them");
    if (!cl.deviceText.empty() && cl.hasInstanceArgument)
        return usage("--device and the device number " + cl.arguments[0] +
                     " both choose the input; give one of them");
    // With the --headless test above this makes a chain: --start-time needs --fast, which needs
    // both --input and --headless.
    if (cl.fast && cl.inputFile.empty()) return usage("--fast needs --input FILE");
    if (cl.hasStartTime && !cl.fast) return usage("--start-time needs --fast");
    // --id also names the counter in the uploaded points, so it stands without --mqtt there.
    FleetOptions fleetOptions = cl.fleet;
    // Only the checked copy loses its id; cl.fleet keeps it for the run.
    if (!cl.uploadsFile.empty() && fleetOptions.mqttUrl.empty()) fleetOptions.id.clear();
    if (std::string fleet = FleetUsageError(fleetOptions); !fleet.empty()) return usage(fleet);
    if (std::string two = CoincidenceUsageError(cl.coincidence); !two.empty()) return usage(two);
    // --mqtt-forget --coincidence clears the tubes' sensors too.
    cl.fleet.twoTubes = cl.coincidence.enabled;
    if (cl.fleet.mqttForget) {
        if (cl.headless || !cl.inputFile.empty())
            return usage("--mqtt-forget measures nothing: it takes no --headless or --input");
        cl.mode = RunMode::MqttForget;
        return cl;
    }
    cl.fleet.replay = !cl.inputFile.empty();
    cl.mode = cl.headless ? RunMode::Headless : RunMode::Window;
    return cl;
}

std::string UsageText() {
    std::string text =
        "Usage: vextrion [options] [device number]\n"
        "  or:  vextrion --headless [--input FILE [--fast [--start-time T]]] [options] [N]\n"
        "  or:  vextrion --analyze FILE|--device TEXT [--seconds S] [--plot-out FILE.png]\n"
        "  or:  vextrion --plot DATA.csv [--plot-out FILE.png]\n"
        "\n"
        "A radiation meter for a Geiger-Muller counter wired to the sound input.\n"
        "The device number (default 0) chooses the input device and, for copies running\n"
        "side by side, the window position.\n"
        "\n";
    constexpr size_t kHelpColumn = 22;
    std::string closing;
    for (const OptionRow& o : CommandOptions()) {
        const std::string left = std::string("--") + o.name + (o.valueName ? " " : "") +
                                 (o.valueName ? o.valueName : "");
        // Options without help text are gathered into one comma-separated list that ends the
        // table.
        if (!o.help) {
            closing += (closing.empty() ? "  " : ", ") + left;
            continue;
        }
        std::string line = "  " + left;
        // At least two blanks must separate name and help: 20 characters, indent included, still
        // share the line, while 21 get a line of their own and the help starts below.
        if (line.size() + 2 > kHelpColumn) {
            text += line + "\n";
            line.clear();
        }
        line.resize(kHelpColumn, ' ');
        // Each further line of a multi-line help text is indented to the same column.
        for (std::string_view help = o.help;;) {
            const size_t end = help.find('\n');
            text += line + std::string(help.substr(0, end)) + "\n";
            if (end == std::string_view::npos) break;
            help.remove_prefix(end + 1);
            line.assign(kHelpColumn, ' ');
        }
    }
    return text + closing + "\n\n" + DataFolderHelpText() +
           "The settings options apply over the settings file and are saved into it when the\n"
           "program ends, as the settings dialog's are; <device> is the input device's name\n"
           "without blanks, cut to 8 bytes (--list-devices shows the names).\n";
}

// The value is the exit status to end with; empty means the mode still has to be run. Usage errors
// go to stderr, which keeps them out of piped output.
std::optional<int> AnswerWithoutRunning(const CommandLine& cl) {
    switch (cl.mode) {
        case RunMode::UsageError:
            std::fprintf(stderr, "vextrion: %s\n\n%s", cl.error.c_str(), UsageText().c_str());
            return 2;
        case RunMode::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case RunMode::Version:
            std::puts(kVersionText);
            return 0;
        default:
            return std::nullopt;
    }
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink writes no terminator, so the string is built from the count it returns; a failure
    // gives an empty folder.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    // The slash is kept so that a file name can be appended directly: "/opt/x/vextrion" gives
    // "/opt/x/".
    return p.substr(0, slash + 1);
}

}  // namespace vx
