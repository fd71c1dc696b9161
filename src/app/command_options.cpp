// The table of command-line options: what each is called, what it takes, what it does with it.
#include <cstdio>

#include "app/command_line.h"

namespace vx {

namespace {

// Refuses rather than clamps: "0", "-5", "1.5" and "10000000" (eight characters) all fail, and
// minutes then keeps its former value. The length test comes first so that v can't overflow in the
// loop.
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

// Checks the shape first, then the separators, then the ranges. t is written only when all have
// passed, so a refused text leaves it as it was.
bool ParseStartTime(const std::string& text, LocalTime& t) {
    if (text.size() != 19) return false;
    int y, mo, d, h, mi, s;
    char tail;
    // A full match gives 6, since %c finds nothing left to read; trailing text would make it 7.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        return false;
    for (size_t i : {4u, 7u})
        if (text[i] != '-') return false;
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before kDays is read, and || stops at the first true term: month 13
    // would otherwise index past the table.
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 ||
        s > 59 || h < 0 || mi < 0 || s < 0)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return false;
    t = {y, mo, d, h, mi, s};
    return true;
}

// Each row holds the name without its dashes, the word for its value (nullptr for a flag), the
// help text (nullptr for none) and the function that stores the option. That function returns true
// when it took the value; on false it has put its message in error. A flag's function returns its
// own assignment, which is true.
const OptionRow kOptions[] = {
    {"input", "FILE", "use a recording (WAV, FLAC, ...) as the input device",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.inputFile = v;
         return true;
     }},
    {"list-devices", nullptr, "list the input devices with their numbers and exit",
     [](CommandLine& cl, const std::string&, std::string&) { return cl.listDevices = true; }},
    {"data-dir", "DIR", "keep the log folder and the settings file in DIR",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.dataDir = v;
         return true;
     }},
    {"headless", nullptr,
     "measure without a window, until the recording ends,\n"
     "--minutes have been measured, or SIGINT/SIGTERM",
     [](CommandLine& cl, const std::string&, std::string&) { return cl.headless = true; }},
    {"fast", nullptr,
     "with --headless --input: replay as fast as possible,\n"
     "timed by the recording itself",
     [](CommandLine& cl, const std::string&, std::string&) { return cl.fast = true; }},
    {"minutes", "N", "with --headless: stop after N minutes of sound",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         if (ParseMinutes(v, cl.minutes)) return true;
         error = "--minutes needs a whole number from 1 to 9999999, not \"" + v + "\"";
         return false;
     }},
    {"start-time", "T",
     "with --fast: the local time the recording began\n"
     "(default: the file's modification time)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // A refusal also clears hasStartTime, so a bad time after a good one doesn't leave it
         // set.
         cl.hasStartTime = ParseStartTime(v, cl.startTime);
         if (!cl.hasStartTime)
             error = "--start-time needs \"YYYY-MM-DD HH:MM:SS\", not \"" + v + "\"";
         return cl.hasStartTime;
     }},
    {"lang", "ja|en",
     "the language of the window: ja (the default for a Japanese,\n"
     "C or POSIX locale, or none) or en (for any other)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The match is exact: "JA" or "en_US" is refused and language stays as it was.
         if (v == "ja" || v == "en") {
             cl.language = v;
             return true;
         }
         error = "--lang needs ja or en, not \"" + v + "\"";
         return false;
     }},
    {"help", nullptr, nullptr,
     [](CommandLine& cl, const std::string&, std::string&) { return cl.help = true; }},
    {"version", nullptr, nullptr,
     [](CommandLine& cl, const std::string&, std::string&) { return cl.version = true; }},
};

}  // namespace

// The span points into the static table, so it stays valid for the whole run.
std::span<const OptionRow> CommandOptions() {
    return kOptions;
}

}  // namespace vx
