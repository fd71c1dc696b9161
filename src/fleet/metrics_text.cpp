/*
 * Writes the metrics page as Prometheus text. FormatMetrics builds the device label once and
 * appends family after family: Family writes the HELP and TYPE lines, and Sample the series that
 * belong to them. A snapshot with a spectrum takes a separate path and gets the probe's families
 * in place of the meter's; both paths end with the build info. FormatUploadMetrics makes a
 * separate text with family names of its own, so it can be appended to the page. The functions
 * keep no state between calls.
 */
#include "fleet/metrics_text.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace vx {

namespace {

std::string Number(double v) {
    // The format spells these NaN, +Inf and -Inf, while to_chars would write "nan" and "inf".
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    // The shortest text that reads back as the same number: 0.24, not 0.23999999999999999.
    char text[40];
    // to_chars ignores the locale, so the decimal point never becomes a comma. It picks the
    // shorter of the plain and exponent forms: 100000 comes out as 1e+05, which Prometheus reads
    // as the same number. A double needs at most 24 characters here, so the buffer is large
    // enough.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : "NaN";
}

// Must come once per family, before its samples. The help text goes out unescaped, so it must hold
// no line feed or backslash.
void Family(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// `labels` is the finished text between the braces, its values already escaped:
// device="a",window="1m" becomes name{device="a",window="1m"} value.
void Sample(std::string& out, const char* name, const std::string& labels,
            const std::string& value) {
    out += name;
    out += '{';
    out += labels;
    out += "} ";
    out += value;
    out += '\n';
}

// The length of the UTF-8 sequence at `i`, or 0 when the bytes there are not one.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The lead byte's top bits give the length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and 0xF0
    // gives 4. A continuation byte such as 0x80 cannot start a sequence and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Checked before the following bytes are read: a name cut off in the middle of a character
    // would otherwise be read past its end.
    if (n == 0 || i + n > s.size()) return 0;
    // Each following byte must have the form 10xxxxxx. For 0xC3 0x41 this gives 0; the caller then
    // replaces only the 0xC3 and still keeps the 0x41 as "A".
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;  // overlong
    return n;
}

// The version is carried by a label, since a sample's value can only be a number. `d` comes in
// already escaped; the version is escaped here.
void BuildInfo(std::string& out, const std::string& d, const std::string& version) {
    Family(out, "vextrion_build_info", "gauge", "The program's version; always 1.");
    Sample(out, "vextrion_build_info", d + ",version=\"" + EscapeLabelValue(version) + "\"", "1");
}

void SpectrumFamilies(std::string& out, const SpectrumCounters& c, const std::string& d) {
    Family(out, "vextrion_spectrum_pulses_total", "counter",
           "Pulses of the gamma probe, by what became of them: taken into the spectrum or why "
           "not.");
    // A kind with a count of 0 is written too, so each result has its series from the first scrape
    // on.
    const std::pair<const char*, uint64_t> kinds[] = {
        {"accepted", c.accepted}, {"pile_up", c.pileUp},  {"merged", c.merged},
        {"shape", c.badShape},    {"clipped", c.clipped}, {"out_of_range", c.outOfRange}};
    for (const auto& [kind, n] : kinds)
        Sample(out, "vextrion_spectrum_pulses_total", d + ",result=\"" + kind + "\"",
               std::to_string(n));
    Family(out, "vextrion_spectrum_real_seconds_total", "counter",
           "Seconds of sound the spectrum was measured over.");
    Sample(out, "vextrion_spectrum_real_seconds_total", d, Number(c.realSeconds));
    Family(out, "vextrion_spectrum_live_seconds_total", "counter",
           "Of them, the seconds in which a pulse would have been taken.");
    Sample(out, "vextrion_spectrum_live_seconds_total", d, Number(c.liveSeconds));
    Family(out, "vextrion_spectrum_count_rate_cps", "gauge",
           "The spectrum's pulses over live time in the last closed minute.");
    Sample(out, "vextrion_spectrum_count_rate_cps", d, Number(c.cps1m));
    Family(out, "vextrion_spectrum_samples_lost_total", "counter",
           "Samples of the probe's input lost on the way from the sound card.");
    Sample(out, "vextrion_spectrum_samples_lost_total", d, std::to_string(c.samplesLost));
}

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
    std::string out;
    // Only a first guess: an escaped character takes two bytes and a replaced one three, and the
    // string then grows by itself.
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const size_t n = Utf8Length(value, i);
        // Only one byte is skipped, so two stray bytes in a row become two replacement characters,
        // and a good character after them is kept.
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // a device name's stray byte becomes U+FFFD
            ++i;
            continue;
        }
        // Copied whole: every byte of a longer sequence is 0x80 or above, so none of them can be a
        // quote, a backslash or a line feed.
        if (n > 1) {
            out.append(value, i, n);
            i += n;
            continue;
        }
        const char c = value[i++];
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string FormatMetrics(const MetricsSnapshot& s, const std::string& device,
                          const std::string& version) {
    // The part shared by all the labels, without braces, so that a family can append its own, such
    // as ,window="1m".
    const std::string d = "device=\"" + EscapeLabelValue(device) + "\"";
    std::string out;
    out.reserve(2048);
    // The meter's fields are not served in a spectrum run, where their zeros would look like
    // measured values.
    if (s.spectrum) {
        SpectrumFamilies(out, *s.spectrum, d);
        BuildInfo(out, d, version);
        return out;
    }
    Family(out, "vextrion_pulses_total", "counter", "Pulses detected since the program started.");
    // Integer counters go through to_string and not Number: a double is exact only up to 2^53, and
    // beyond that small steps would be lost.
    Sample(out, "vextrion_pulses_total", d, std::to_string(s.pulsesTotal));
    Family(out, "vextrion_count_rate_cpm", "gauge",
           "Count rate in counts per minute over the last minute or five minutes of sound.");
    // Both windows are samples of one family, so they follow its header directly; the format wants
    // the lines of a family in one group.
    Sample(out, "vextrion_count_rate_cpm", d + ",window=\"1m\"", Number(s.cpm1m));
    Sample(out, "vextrion_count_rate_cpm", d + ",window=\"5m\"", Number(s.cpm5m));
    Family(out, "vextrion_dose_rate_microsieverts_per_hour", "gauge",
           "Dose rate of the last minute's count rate, by the tube's conversion factor.");
    Sample(out, "vextrion_dose_rate_microsieverts_per_hour", d, Number(s.usvH));
    Family(out, "vextrion_dead_time_seconds", "gauge",
           "The detector's dead time after each pulse.");
    Sample(out, "vextrion_dead_time_seconds", d, Number(s.deadTimeSeconds));
    Family(out, "vextrion_capture_overruns_total", "counter",
           "Captured samples lost because the program fell behind the sound input.");
    Sample(out, "vextrion_capture_overruns_total", d, std::to_string(s.captureOverruns));
    Family(out, "vextrion_sound_gaps_total", "counter",
           "Gaps in the sound of a live device: sound that never reached the program.");
    Sample(out, "vextrion_sound_gaps_total", d, std::to_string(s.soundGaps));
    Family(out, "vextrion_sound_gap_seconds_total", "counter",
           "Seconds of sound of a live device that never reached the program.");
    Sample(out, "vextrion_sound_gap_seconds_total", d, Number(s.soundGapSeconds));
    Family(out, "vextrion_log_write_failures_total", "counter",
           "Log records that could not be written.");
    Sample(out, "vextrion_log_write_failures_total", d, std::to_string(s.logWriteFailures));
    Family(out, "vextrion_alarm", "gauge", "1 while the warning, alarm or fault is raised.");
    // Every level is written, raised or not, so an alarm that ends shows as 0 and its series does
    // not vanish. The index is cast to the level, so the levels must run from 0 without gaps;
    // MetricsFeeder::OnAlarm fills the array by the same numbering.
    for (size_t i = 0; i < kAlarmLevelCount; ++i)
        Sample(out, "vextrion_alarm",
               d + ",level=\"" + AlarmLevelName(static_cast<AlarmLevel>(i)) + "\"",
               s.alarm[i] ? "1" : "0");
    Family(
        out, "vextrion_counting_suspect", "gauge",
        "1 while the live check finds the counts unlike a tube's (double counts, mains, bursts).");
    Sample(out, "vextrion_counting_suspect", d, s.countingSuspect ? "1" : "0");
    if (const auto& t = s.tubes) {
        Family(out, "vextrion_tube_pulses_total", "counter",
               "Pulses of each tube (sound channel), counted on its own.");
        Sample(out, "vextrion_tube_pulses_total", d + ",tube=\"left\"", std::to_string(t->left));
        Sample(out, "vextrion_tube_pulses_total", d + ",tube=\"right\"", std::to_string(t->right));
        Family(out, "vextrion_coincidences_total", "counter",
               "Left and right pulses within the coincidence window of each other.");
        Sample(out, "vextrion_coincidences_total", d, std::to_string(t->coincidences));
        Family(out, "vextrion_delayed_coincidences_total", "counter",
               "Coincidences with the right tube delayed: the chance ones, measured.");
        Sample(out, "vextrion_delayed_coincidences_total", d, std::to_string(t->delayed));
    }
    BuildInfo(out, d, version);
    return out;
}

std::string FormatUploadMetrics(const std::vector<UploadBacklog>& uploads,
                                const std::string& device) {
    std::string out;
    // Without a service there would be headers with no samples under them.
    if (uploads.empty()) return out;
    // The service's opening quote is left open here; the loop below adds the escaped name and the
    // closing quote.
    const std::string d = "device=\"" + EscapeLabelValue(device) + "\",service=\"";
    struct Row {
        const char* name;
        const char* type;
        const char* help;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        double (*value)(const UploadBacklog&);
    };
    static const Row kRows[] = {
        {"vextrion_upload_pending", "gauge", "Entries waiting in the service's outbox.",
         [](const UploadBacklog& u) { return static_cast<double>(u.pending); }},
        {"vextrion_upload_dropped_total", "counter",
         "Entries the service's outbox lost: full, or refused by the service.",
         [](const UploadBacklog& u) { return static_cast<double>(u.dropped); }},
        {"vextrion_upload_last_delivery_timestamp_seconds", "gauge",
         "When the service last took a reading, in seconds since 1970; 0 before the first.",
         [](const UploadBacklog& u) { return static_cast<double>(u.lastDeliveredUtc); }},
        {"vextrion_upload_stopped", "gauge", "1 when a permanent error stopped the service.",
         [](const UploadBacklog& u) { return u.stopped ? 1.0 : 0.0; }},
    };
    // Metrics outside, services inside, which keeps each family together: two services give four
    // headers with two samples under each. A service name must occur only once in `uploads`, or
    // the same series would be written twice.
    for (const Row& row : kRows) {
        Family(out, row.name, row.type, row.help);
        for (const UploadBacklog& u : uploads)
            Sample(out, row.name, d + EscapeLabelValue(u.service) + "\"", Number(row.value(u)));
    }
    return out;
}

}  // namespace vx
