// The table of command-line options: what each is called, what it takes, what it does with it.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "cli/command_line.h"
#include "cli/setting_options.h"
#include "engine/counter_settings.h"
#include "engine/high_pass.h"
#include "fleet/alarm_file.h"
#include "spectrum/spectrum.h"
#include "spectrum/spectrum_file.h"

namespace vx {

namespace {

// A week of sound: a spectrum of a weak sample takes days.
constexpr int64_t kLongestSpectrumSeconds = 604800;

// Reads a count of minutes from 1 up, digits only, so a sign, a blank or a decimal point is
// refused. `minutes` is written only on success, which lets callers pass a field of CommandLine
// straight in.
bool ParseMinutes(const std::string& text, int& minutes) {
    // The length limit also keeps the sum below from overflowing: seven digits stay far under the
    // largest int. Leading zeros count towards the seven.
    if (text.empty() || text.size() > 7) return false;  // at most 9,999,999 minutes
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Zero is refused because 0 in CommandLine::minutes means no limit; --warn-rise, where 0 is a
    // real choice, tests for it before calling here.
    if (v <= 0) return false;
    minutes = v;
    return true;
}

// "+HH:MM", "-HH:MM" or "Z" after the time; false for anything else.
bool ParseOffset(std::string_view text, int& seconds) {
    // "Z" yields the same 0 seconds as "+00:00".
    if (text == "Z" || text == "z") {
        seconds = 0;
        return true;
    }
    // The size is tested first, so the indexing here and below stays inside the text. An offset
    // without its colon, such as "+0900", ends here.
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return false;
    for (size_t i : {1u, 2u, 4u, 5u})
        if (text[i] < '0' || text[i] > '9') return false;
    // Both fields are known to be two digits by now. "-05:30" gives hours 5 and minutes 30, so 5 *
    // 3600 + 30 * 60 = 19800, and the sign makes it -19800. The sign applies to the whole sum, not
    // to the hours alone.
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
    if (hours > 14 || minutes > 59) return false;
    seconds = (text[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// "YYYY-MM-DD HH:MM:SS" ("T" between them too), then an optional UTC offset.
bool ParseStartTime(const std::string& text, LocalTime& t, bool& hasOffset) {
    // The date and time without an offset take exactly 19 characters, so every fixed index below
    // is valid once this has passed.
    if (text.size() < 19) return false;
    int y, mo, d, h, mi, s;
    char tail;
    // Six conversions are the exact fit; `tail` catches a character left over when a field was
    // shorter than its width. "2024-1-02 03:04:05Z" is 19 characters long too, but its "Z" lands
    // in `tail`, the count becomes 7 and the text is refused instead of losing its offset.
    if (std::sscanf(text.substr(0, 19).c_str(), "%4d-%2d-%2d%*1[ T]%2d:%2d:%2d%c", &y, &mo, &d, &h,
                    &mi, &s, &tail) != 6)
        return false;
    // sscanf alone is too lenient: %2d also takes a leading blank or a sign, so "2024-+5-01" would
    // read as May. These position checks insist on a digit or the right separator in every one of
    // the 19 places.
    for (size_t i : {4u, 7u})
        if (text[i] != '-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
        if (text[i] < '0' || text[i] > '9') return false;
    if ((text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') return false;
    // February has 29 here so that the lookup stays simple; the leap year test below takes the
    // 29th away again in ordinary years. The month is checked before it is used as an index.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 ||
        s > 59 || h < 0 || mi < 0 || s < 0)
        return false;
    // The Gregorian rule: 2000 is a leap year, 2100 is not, so "2100-02-29" is refused.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return false;
    int offset = 0;
    // Whatever follows the 19th character counts as an offset and has to parse as one, so even a
    // trailing blank makes the text unusable. The flag is set before that check and means
    // something only when the function returns true.
    hasOffset = text.size() > 19;
    if (hasOffset && !ParseOffset(std::string_view(text).substr(19), offset)) return false;
    // `t` is filled in one go after all the checks, so a refused text leaves it as it was. Without
    // an offset the last field is 0, the same as for "Z"; only `hasOffset` tells the two apart.
    t = {y, mo, d, h, mi, s, offset};
    return true;
}

// The largest value of a signed 16-bit sample. The --threshold message spells the limit out, so
// the two change together.
constexpr int64_t kMaxSample = 32767;
// Nine digits, which also fit an int32_t, so the cast in the --factor row loses nothing. The row's
// help and its message repeat the number.
constexpr int64_t kMaxFactor = 999'999'999;

// "--name needs WHAT, not "value"": the one shape of every setting's complaint.
bool Refuse(std::string& error, const char* name, const char* what, const std::string& value) {
    // Shape "beep" gives: --shape needs pulse or tone, not "beep". The result is false in every
    // case, so that a row can refuse with a single return statement.
    error = std::string(name) + " needs " + what + ", not \"" + value + "\"";
    return false;
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// OptionRow; all they keep goes into `cl`. A row judges its own value alone: conditions in the
// help such as "with --headless" are not tested here. In the rows without a value, `return cl.x =
// true` sets the flag and reports success at once.
const OptionRow kOptions[] = {
    {"input", "FILE", "use a recording (WAV, FLAC, ...) as the input device",
     [](CommandLine& cl, const std::string& v, std::string&) {
         // Stored as typed. The file is not opened here, so a wrong name does not show up as a
         // usage error from this row.
         cl.inputFile = v;
         return true;
     }},
    {"device", "TEXT",
     "use the input device whose name contains TEXT (case\n"
     "ignored), or the device of that number",
     [](CommandLine& cl, const std::string& v, std::string&) {
         // A number and a part of a name are kept in the same text; this row does not tell them
         // apart.
         cl.deviceText = v;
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
         // ParseMinutes writes cl.minutes itself, and only when the text is good.
         if (ParseMinutes(v, cl.minutes)) return true;
         error = "--minutes needs a whole number from 1 to 9999999, not \"" + v + "\"";
         return false;
     }},
    {"start-time", "T",
     "with --fast: when the recording began, \"YYYY-MM-DD HH:MM:SS\"\n"
     "local time, or with its UTC offset (+09:00, -05:00, Z)\n"
     "(default: the file's modification time)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The flag is the result of the parse, so cl.startTime is to be read only when
         // hasStartTime is true. A refused text leaves the flag false and the message quotes what
         // was typed.
         cl.hasStartTime = ParseStartTime(v, cl.startTime, cl.startTimeHasOffset);
         if (!cl.hasStartTime)
             error =
                 "--start-time needs \"YYYY-MM-DD HH:MM:SS\" (local time) or with its offset "
                 "(\"YYYY-MM-DD HH:MM:SS+09:00\", \"...Z\"), not \"" +
                 v + "\"";
         return cl.hasStartTime;
     }},
    {"events", "FILE",
     "append every measurement event to FILE as a line of JSON\n"
     "(\"-\": stdout; the report lines then go to stderr)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // An empty name is refused because an empty eventsFile is also the state without the
         // option. "-" passes as an ordinary name and keeps its meaning of stdout.
         if (v.empty()) {
             error = "--events needs a file name, or - for stdout";
             return false;
         }
         cl.eventsFile = v;
         return true;
     }},
    {"no-data-file", nullptr, "write no .csv data file beside each log",
     [](CommandLine& cl, const std::string&, std::string&) { return cl.noDataFile = true; }},
    {"threshold", "N", "trigger threshold: a sample above N starts a click (0 to 32767)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The dialog's range: a sample never goes beyond it.
         const auto n = ParseWholeNumber(v, 0, kMaxSample);
         if (!n) return Refuse(error, "--threshold", "a whole number from 0 to 32767", v);
         cl.settings.triggerThreshold = static_cast<int32_t>(*n);
         return true;
     }},
    {"polarity", "P", "normal, or inverted for clicks that go negative",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         if (v != "normal" && v != "inverted")
             return Refuse(error, "--polarity", "normal or inverted", v);
         // Only the two words get this far, so a text that is not "inverted" must be "normal".
         // Assigning in both cases lets --polarity normal override an inverted setting from the
         // settings file.
         cl.settings.polarityInverted = v == "inverted";
         return true;
     }},
    {"shape", "S", "pulse (a short pulse per click) or tone (a burst)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         if (v != "pulse" && v != "tone") return Refuse(error, "--shape", "pulse or tone", v);
         cl.settings.pulseShape = v == "tone" ? PulseShape::Tone : PulseShape::Pulse;
         return true;
     }},
    {"dead-time", "MS",
     "dead time after a click, for the shape in force, in ms\n"
     "(pulse to the microsecond, e.g. 0.5; tone in whole ms)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The limits are in milliseconds, the result in whole microseconds: "0.5" becomes 500,
         // and 500 * 0.001 is stored as 0.5 ms. The pulse shape is not looked at, so both shapes
         // share the same limits here.
         const auto us = ParseMicroseconds(v, 0, 1000);
         if (!us) return Refuse(error, "--dead-time", "milliseconds from 0 to 1000", v);
         // As the settings file gives it back: whole microseconds times 0.001.
         cl.settings.deadTimeMs = static_cast<double>(*us) * 0.001;
         return true;
     }},
    {"dc-offset", "N", "added to every sample before the polarity",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // Both limits lie within an int16_t, so the cast below cannot change the value.
         const auto n = ParseWholeNumber(v, -32766, 32767);
         if (!n) return Refuse(error, "--dc-offset", "a whole number from -32766 to 32767", v);
         cl.settings.dcOffset = static_cast<int16_t>(*n);
         return true;
     }},
    {"high-pass", "HZ",
     "take the mains hum out before the threshold: a high-pass at\n"
     "HZ, 10 to 1000 (e.g. 200; 0: none), for this run only",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         const auto n = ParseWholeNumber(v, 0, kHighestHighPassHz);
         // The accepted values have a gap: 0 stands for no filter, and anything between it and the
         // lowest cut-off is refused. "5" parses but fails the second test, "0" and "200" pass.
         // The message gives the limits as text, so it must follow the constants when they change.
         if (!n || (*n != 0 && *n < kLowestHighPassHz))
             return Refuse(error, "--high-pass", "0 or a whole number of Hz from 10 to 1000", v);
         cl.settings.highPassHz = static_cast<int32_t>(*n);
         return true;
     }},
    {"trigger-delay", "MS", "sound the scope keeps before a click: 0 to 10 ms",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // Whole milliseconds only, although the field is a double: "2.5" is refused.
         const auto n = ParseWholeNumber(v, 0, 10);
         if (!n) return Refuse(error, "--trigger-delay", "whole milliseconds from 0 to 10", v);
         cl.settings.triggerDelayMs = static_cast<double>(*n);
         return true;
     }},
    {"factor", "N",
     "counts per minute that make 1 uSv/h for the tube: a whole\n"
     "number from 1 to 999999999, as the settings file keeps it",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The settings file and the log keep a whole number; the window's field takes 9 digits.
         const auto n = ParseWholeNumber(v, 1, kMaxFactor);
         // Zero is outside the range because the factor divides the count rate: with a factor of
         // 120, 60 counts per minute are 0.5 uSv/h, and with 0 there would be no answer.
         if (!n)
             return Refuse(error, "--factor",
                           "a whole number from 1 to 999999999 (the settings file and the log "
                           "keep the factor whole)",
                           v);
         cl.settings.conversionFactor = static_cast<int32_t>(*n);
         return true;
     }},
    {"target", "N", "counts that end a fixed-count run: 10, 20, 50, 100, 200, 500 or 1000",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The dialog's list: the window shows no other target.
         const auto n = ParseWholeNumber(v, 10, 1000);
         // The range only narrows the text to a number; membership in the list decides. "30" lies
         // between 10 and 1000 and is still refused. `!n` comes first so that `*n` is never read
         // from an empty result.
         if (!n || std::find(kFixedCountTargets.begin(), kFixedCountTargets.end(), *n) ==
                       kFixedCountTargets.end())
             return Refuse(error, "--target", "10, 20, 50, 100, 200, 500 or 1000", v);
         cl.settings.fixedCountTarget = static_cast<int32_t>(*n);
         return true;
     }},
    {"coincidence", nullptr,
     "two tubes on the two channels: count each on its own\n"
     "and their coincidences (a -coincidence.csv beside the log)",
     [](CommandLine& cl, const std::string&, std::string&) {
         return cl.coincidence.enabled = true;
     }},
    {"window", "FRAMES",
     "with --coincidence: a left and a right pulse at most\n"
     "FRAMES apart (1/11025 s each) are one (default 1)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // 0 asks for both pulses in the same frame. The upper limit, 1102 frames of 1/11025 s, is
         // just under 100 ms.
         const auto n = ParseWholeNumber(v, 0, 1102);
         if (!n) return Refuse(error, "--window", "whole frames from 0 to 1102", v);
         cl.coincidence.windowFrames = static_cast<int32_t>(*n);
         return true;
     }},
    {"delay", "MS",
     "with --coincidence: the right tube delayed by MS for the\n"
     "chance coincidences (default 50)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // Converted as in --dead-time, from whole microseconds back to milliseconds: 50 ms is
         // 50000 microseconds. The lower limit is above zero, so the delayed tube is never in step
         // with the other.
         const auto us = ParseMicroseconds(v, 0.1, 10000);
         if (!us) return Refuse(error, "--delay", "milliseconds from 0.1 to 10000", v);
         cl.coincidence.delayMs = static_cast<double>(*us) * 0.001;
         return true;
     }},
    {"left-threshold", "N", "with --coincidence: the left tube's own threshold",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // Any 32-bit value is taken, negative ones included, unlike --threshold. The limits exist
         // so that the cast below cannot wrap.
         const auto n = ParseWholeNumber(v, INT32_MIN, INT32_MAX);
         if (!n) return Refuse(error, "--left-threshold", "a whole number", v);
         cl.coincidence.leftThreshold = static_cast<int32_t>(*n);
         return true;
     }},
    {"right-threshold", "N", "with --coincidence: the right tube's own threshold",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         const auto n = ParseWholeNumber(v, INT32_MIN, INT32_MAX);
         if (!n) return Refuse(error, "--right-threshold", "a whole number", v);
         cl.coincidence.rightThreshold = static_cast<int32_t>(*n);
         return true;
     }},
    {"analyze", nullptr,
     "look at a recording (--analyze FILE) or an input\n"
     "(--analyze --device N|TEXT) and propose the settings",
     [](CommandLine& cl, const std::string&, std::string&) { return cl.analyze = true; }},
    {"seconds", "S",
     "with --analyze: listen for S seconds (default 30; a\n"
     "recording: its first S seconds, default 600; at most 3600);\n"
     "with --spectrum: measure S seconds of sound (default: all)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // One option serves two modes, and the limit applied here is the longer one, for
         // --spectrum. The 3600 s that the help gives for --analyze is not tested in this row. 0
         // is refused because in analyzeSeconds it stands for the default.
         const auto n = ParseWholeNumber(v, 1, kLongestSpectrumSeconds);
         if (!n) return Refuse(error, "--seconds", "a whole number from 1 to 604800", v);
         cl.analyzeSeconds = static_cast<int>(*n);
         return true;
     }},
    {"warn-usv-h", "X",
     "warning when a closed minute reaches X uSv/h, cleared\n"
     "below 0.8 X (0: off; default: the level set in the window)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // Parsed into a local first, so that a refused text leaves the fleet options untouched. A
         // level of 0 is stored like any other: it switches the warning off, whereas leaving the
         // option out keeps the level set in the window.
         double level = 0.0;
         if (!ParseUsvH(v, &level))
             return Refuse(error, "--warn-usv-h", "uSv/h from 0 to 1000000", v);
         cl.fleet.warnUsvH = level;
         return true;
     }},
    {"alarm-usv-h", "Y", "alarm when a closed minute reaches Y uSv/h, likewise",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // Handled as the warning level is. The two levels are not compared with each other here.
         double level = 0.0;
         if (!ParseUsvH(v, &level))
             return Refuse(error, "--alarm-usv-h", "uSv/h from 0 to 1000000", v);
         cl.fleet.alarmUsvH = level;
         return true;
     }},
    {"warn-rise", "MINUTES",
     "warn when the mean of the last MINUTES minutes rises well\n"
     "above the counter's own background of the day before\n"
     "(the exact Poisson bound; 0: off, the default)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         int minutes = 0;
         // "0" is let through by itself because ParseMinutes refuses zero; `minutes` then keeps
         // its initial 0, which means off. Everything else must be a count up to 720, twelve
         // hours, so "721" is refused, and so is "00".
         if (v != "0" && (!ParseMinutes(v, minutes) || minutes > 720))
             return Refuse(error, "--warn-rise", "minutes from 0 to 720", v);
         cl.fleet.riseMinutes = minutes;
         return true;
     }},
    {"mqtt", "URL",
     "publish to the MQTT broker at mqtt://HOST[:PORT] or\n"
     "mqtts://HOST[:PORT], with Home Assistant discovery",
     [](CommandLine& cl, const std::string& v, std::string&) {
         // Neither the scheme nor the host and port are examined here; the text is kept as typed.
         cl.fleet.mqttUrl = v;
         return true;
     }},
    {"mqtt-ca", "FILE", "the CA certificate an mqtts:// broker is checked with",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.fleet.mqttCa = v;
         return true;
     }},
    {"mqtt-user", "NAME", "the user name on the broker",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.fleet.mqttUser = v;
         return true;
     }},
    {"mqtt-password-file", "FILE", "the broker password: the first line of FILE",
     [](CommandLine& cl, const std::string& v, std::string&) {
         // Only the path is kept, and the file is not read here. The password itself thus stays
         // out of the argument list, which other users of the machine can often see.
         cl.fleet.mqttPasswordFile = v;
         return true;
     }},
    {"id", "NAME",
     "the counter's name in the MQTT topics (default: host\n"
     "name and device tag, reduced to a-z, 0-9 and _)",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.fleet.id = v;
         return true;
     }},
    {"mqtt-announce", nullptr,
     "with --input: announce the recording's counter to Home\n"
     "Assistant too (otherwise a replay leaves nothing retained)",
     [](CommandLine& cl, const std::string&, std::string&) {
         return cl.fleet.mqttAnnounce = true;
     }},
    {"mqtt-forget", nullptr,
     "clear what the counter --id NAME left retained on the\n"
     "--mqtt broker (Home Assistant drops its device), and exit",
     [](CommandLine& cl, const std::string&, std::string&) { return cl.fleet.mqttForget = true; }},
    {"metrics", "HOST:PORT", "serve Prometheus metrics at http://HOST:PORT/metrics",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.fleet.metrics = v;
         return true;
     }},
    {"uploads", "FILE",
     "upload the minutes to the services FILE names (maps,\n"
     "InfluxDB, a webhook); default: uploads.ini beside the\n"
     "settings file, when it exists",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // An empty uploadsFile already means uploads.ini beside the settings file, so an empty
         // value would silently turn into that default.
         if (v.empty()) return Refuse(error, "--uploads", "a file", v);
         cl.uploadsFile = v;
         return true;
     }},
    {"lang", "ja|en",
     "the language of the window: ja (the default for a Japanese,\n"
     "C or POSIX locale, or none) or en (for any other)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // An empty `language` means the locale's choice, so only the two exact words may be
         // stored; "JA" or "en_US" is refused.
         if (v == "ja" || v == "en") {
             cl.language = v;
             return true;
         }
         error = "--lang needs ja or en, not \"" + v + "\"";
         return false;
     }},
    {"plot", "DATA.csv",
     "draw a measurement's data file (CPM against time with\n"
     "its 95 % band) into a PNG without a display, and exit",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.plotFile = v;
         return true;
     }},
    {"plot-out", "FILE.png",
     "with --plot: where the picture goes (default: DATA.png\n"
     "beside the data file); with --analyze: FILE.png gets the\n"
     "heights and the clicks. Never an input file",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.plotOut = v;
         return true;
     }},
    {"spectrum", nullptr,
     "with --headless: a gamma spectrum from a scintillation\n"
     "probe, at the card's own rate (docs/spectra.md)",
     [](CommandLine& cl, const std::string&, std::string&) {
         return cl.spectrum.requested = true;
     }},
    {"spectrum-out", "FILE",
     "with --spectrum: the spectrum's file; .n42 (N42.42-2011),\n"
     ".json (NPESv2), .spe (IAEA) or .csv (channel,counts)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The ending of the name picks the format. Testing it while the command line is read
         // means that a wrong ending is reported at once and not after a measurement that may last
         // days.
         if (FormatOfPath(v) == SpectrumFormat::Unknown)
             return Refuse(error, "--spectrum-out", "a name ending in .n42, .json, .spe or .csv",
                           v);
         cl.spectrum.out = v;
         return true;
     }},
    {"channels", "N", "with --spectrum: 1024, 2048 or 4096 (the default)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // Compared as text, so std::stoi below sees nothing but these three numbers and cannot
         // throw. "02048" is refused although its value would fit.
         if (v != "1024" && v != "2048" && v != "4096")
             return Refuse(error, "--channels", "1024, 2048 or 4096", v);
         cl.spectrum.channels = std::stoi(v);
         return true;
     }},
    {"calibration", "POINTS",
     "with --spectrum: \"CH1:KEV1,CH2:KEV2[,CH3:KEV3]\", known\n"
     "peaks: 2 give a line, 3 a parabola",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The points are parsed and fitted only as a check, so that a bad calibration is reported
         // now; `points` and `cal` are then dropped and the text itself is stored. The fit runs
         // only when the parse succeeded, and whichever step fails leaves its reason in `error`,
         // which then gets the option's name in front.
         std::vector<CalibrationPoint> points;
         EnergyCalibration cal;
         if (!ParseCalibrationPoints(v, &points, &error) ||
             !FitCalibration(points, 2, &cal, &error)) {
             error = "--calibration: " + error;
             return false;
         }
         cl.spectrum.calibration = v;
         return true;
     }},
    {"background", "FILE",
     "with --spectrum: a background spectrum (.n42, .json, .csv)\n"
     "stored with the result and subtracted in its report",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.spectrum.background = v;
         return true;
     }},
    {"spectrum-shape", "FILE",
     "with --spectrum: measure from the first pulse with the\n"
     "shape an earlier run learnt (its FILE-shape.json)",
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.spectrum.shape = v;
         return true;
     }},
    {"probe-channel", "N", "with --spectrum: the input's channel the probe is on (1, 2, ...)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         const auto n = ParseWholeNumber(v, 1, 64);
         if (!n) return Refuse(error, "--probe-channel", "a channel from 1 to 64", v);
         // Users count channels from 1, the program from 0: "1" is stored as 0 and "64" as 63.
         cl.spectrum.probeChannel = static_cast<int>(*n) - 1;
         return true;
     }},
    {"rate", "HZ", "with --spectrum: 48000, 96000 or 192000 (default: the highest)",
     [](CommandLine& cl, const std::string& v, std::string& error) {
         if (v != "44100" && v != "48000" && v != "96000" && v != "192000")
             return Refuse(error, "--rate", "44100, 48000, 96000 or 192000", v);
         // The value is one of the accepted texts by now, so the conversion cannot throw.
         cl.spectrum.sampleRate = std::stoi(v);
         return true;
     }},
    {"help", nullptr, nullptr,
     [](CommandLine& cl, const std::string&, std::string&) { return cl.help = true; }},
    {"version", nullptr, nullptr,
     [](CommandLine& cl, const std::string&, std::string&) { return cl.version = true; }},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count to be updated. The table
// has static storage, and the span stays valid for as long as the program runs.
std::span<const OptionRow> CommandOptions() {
    return kOptions;
}

}  // namespace vx
