/*
 * Turns the argument vector into a CommandLine whose mode tells the caller what to do next.
 * ParseCommandLine walks the arguments once and stops at the first bad one with UsageError, even
 * after a --help; only after the walk does it weigh the options against each other, so those rules
 * don't depend on their order. AnswerWithoutRunning then prints what the usage error, help and
 * version modes need and gives the exit code. ProgramFolder stands apart and reads the
 * executable's own path.
 */
#include "app/command_line.h"

#include "engine/decimal_prefix.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>

namespace vx {

namespace {

// An inline value wins, so "--input=a.wav" leaves i alone, while "--input a.wav" moves i onto the
// value and the caller's loop then steps past it. The next argument is taken whatever it looks
// like: "--input --fast" makes "--fast" the file name.
bool TakeValue(int& i, int argc, const char* const* argv, std::string_view name,
               std::string_view inlineValue, bool hasInline, std::string& out,
               CommandLine& cl) {
    if (hasInline) {
        out = std::string(inlineValue);
    } else if (i + 1 < argc) {
        out = argv[++i];
    } else {
        cl.error = "option " + std::string(name) + " needs a value";
        return false;
    }
    if (out.empty()) {
        cl.error = "option " + std::string(name) + " needs a non-empty value";
        return false;
    }
    return true;
}

// Seven digits keep v within an int while it is built, which is why the length is tested before
// the loop. Signs, blanks and zero are refused, leading zeros pass ("007" gives 7), and minutes is
// written only on success.
bool ParseMinutes(const std::string& text, int& minutes) {
    if (text.empty() || text.size() > 7) return false;  // at most 9,999,999 minutes
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v <= 0) return false;
    minutes = v;
    return true;
}

bool ParseStartTime(const std::string& text, LocalTime& t) {
    if (text.size() != 19) return false;
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        return false;
    // sscanf accepts fewer digits than the width and lets the blank in the format match nothing,
    // so the separators are checked at their fixed places as well.
    for (size_t i : {4u, 7u}) if (text[i] != '-') return false;
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 ||
        s > 59 || h < 0 || mi < 0 || s < 0)
        return false;
    // kDays lets 29 February through for every year; here 2024 keeps it, while 2023 and 2100 lose
    // it (2100 divides by 100 but not by 400).
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return false;
    t = {y, mo, d, h, mi, s};
    return true;
}

}  // namespace

int ReadInstanceNumber(std::string_view text) { return ReadDecimalPrefix(text); }

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    bool listDevices = false, help = false, version = false, headless = false;
    bool hasMinutes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool isOption = arg.size() > 2 && arg.substr(0, 2) == "--";
        if (arg == "-h") {
            help = true;
            continue;
        }
        // Anything without a leading "--" lands here, "-5" or "-x" included, and is read as the
        // instance number; the last such argument wins.
        if (!isOption) {
            if (arg == "--") continue;
            cl.instanceNumber = ReadInstanceNumber(arg);
            cl.hasInstanceArgument = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view inlineValue;
        // Splits at the first '=' only, so a value may hold more of them: "--input=a=b.wav" gives
        // "a=b.wav".
        const size_t eq = arg.find('=');
        const bool hasInline = eq != std::string_view::npos;
        if (hasInline) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        std::string value;
        // hasInline decides, not an empty inlineValue, so "--fast=" is refused too.
        auto flag = [&](bool& target) {
            if (hasInline) {
                cl.error = "option " + std::string(name) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        bool ok = true;
        if (name == "--headless") {
            ok = flag(headless);
        } else if (name == "--fast") {
            ok = flag(cl.fast);
        } else if (name == "--list-devices") {
            ok = flag(listDevices);
        } else if (name == "--help") {
            ok = flag(help);
        } else if (name == "--version") {
            ok = flag(version);
        } else if (name == "--input") {
            ok = TakeValue(i, argc, argv, name, inlineValue, hasInline, cl.inputFile, cl);
        } else if (name == "--data-dir") {
            ok = TakeValue(i, argc, argv, name, inlineValue, hasInline, cl.dataDir, cl);
        } else if (name == "--minutes") {
            ok = TakeValue(i, argc, argv, name, inlineValue, hasInline, value, cl);
            if (ok && !ParseMinutes(value, cl.minutes)) {
                cl.error = "--minutes needs a whole number from 1 to 9999999, not \"" + value + "\"";
                ok = false;
            }
            hasMinutes = ok;
        } else if (name == "--start-time") {
            ok = TakeValue(i, argc, argv, name, inlineValue, hasInline, value, cl);
            if (ok && !ParseStartTime(value, cl.startTime)) {
                cl.error = "--start-time needs \"YYYY-MM-DD HH:MM:SS\", not \"" + value + "\"";
                ok = false;
            }
            cl.hasStartTime = ok;
        } else {
            cl.error = "unknown option " + std::string(name);
            ok = false;
        }
        if (!ok) {
            cl.mode = RunMode::UsageError;
            return cl;
        }
    }

    auto usage = [&](std::string message) {
        cl.mode = RunMode::UsageError;
        cl.error = std::move(message);
        return cl;
    };
    // Help beats version, version beats the device list, and all three skip the combination rules
    // below.
    if (help) {
        cl.mode = RunMode::Help;
        return cl;
    }
    if (version) {
        cl.mode = RunMode::Version;
        return cl;
    }
    if (listDevices) {
        cl.mode = RunMode::ListDevices;
        return cl;
    }
    // The rules chain: --start-time needs --fast, --fast needs --input, and --headless must be
    // there for --fast, --minutes and --start-time alike. An --input alone is fine with a window.
    if (!headless && (cl.fast || hasMinutes || cl.hasStartTime))
        return usage("--fast, --minutes and --start-time need --headless");
    if (cl.fast && cl.inputFile.empty()) return usage("--fast needs --input FILE");
    if (cl.hasStartTime && !cl.fast) return usage("--start-time needs --fast");
    cl.mode = headless ? RunMode::Headless : RunMode::Window;
    return cl;
}

std::string UsageText() {
    return "Usage: vextrion [options] [device number]\n"
           "       vextrion --headless [--input FILE] [--fast] [--data-dir DIR] [--minutes N]\n"
           "                [--start-time \"YYYY-MM-DD HH:MM:SS\"] [device number]\n"
           "\n"
           "A radiation meter for a Geiger-Muller counter wired to the sound input.\n"
           "The device number (default 0) chooses the input device and, for copies running\n"
           "side by side, the window position.\n"
           "\n"
           "  --input FILE        use a recording (WAV, FLAC, ...) as the input device\n"
           "  --list-devices      list the input devices with their numbers and exit\n"
           "  --data-dir DIR      keep the log folder and the settings file in DIR\n"
           "  --headless          measure without a window, until the recording ends,\n"
           "                      --minutes have been measured, or SIGINT/SIGTERM\n"
           "  --fast              with --headless --input: replay as fast as possible,\n"
           "                      timed by the recording itself\n"
           "  --minutes N         with --headless: stop after N minutes of sound\n"
           "  --start-time T      with --fast: the local time the recording began\n"
           "                      (default: the file's modification time)\n"
           "  --help, --version\n";
}

// Device listing, headless and window modes get nullopt, as the caller has to carry them out. A
// usage error goes to stderr with code 2, an answer that was asked for to stdout with 0.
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
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string; otherwise the result keeps its last slash: "/opt/vx/vextrion"
    // gives "/opt/vx/".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    return p.substr(0, slash + 1);
}

}  // namespace vx
