// IAEA SPE (the text format of the IAEA's MCA programs) and the plain CSV of channel,counts.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "spectrum/file_checks.h"
#include "spectrum/spectrum_file.h"

namespace vx {

namespace {

// 17 significant digits bring any finite double back unchanged when read, at the price of texts
// such as 0.10000000000000001 for 0.1.
std::string Number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// "2026-12-26T03:00:00Z" as SPE's "12/26/2026 03:00:00", and back.
std::string SpeDate(const std::string& iso) {
    // What follows the seconds, such as the Z, is not looked at. Text without all six numbers
    // gives an empty string, and SpeText then leaves the date section out.
    int y, mo, d, h, mi, s;
    if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", mo, d, y, h, mi, s);
    return buffer;
}

// The month comes first here, and the text has no zone: the Z added below takes the time as UTC.
// Text that does not scan gives an empty start time.
std::string IsoDate(const std::string& spe) {
    int y, mo, d, h, mi, s;
    if (std::sscanf(spe.c_str(), "%d/%d/%d %d:%d:%d", &mo, &d, &y, &h, &mi, &s) != 6) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, h, mi, s);
    return buffer;
}

}  // namespace

// Each section is a name line starting with $ and then its values in a fixed layout. ReadSpe takes
// those lines by position, so a change to a section here needs the same change there.
std::string SpeText(const Spectrum& s, const std::string& deviceName) {
    std::string t = "$SPEC_ID:\n" + (deviceName.empty() ? std::string("Vextrion") : deviceName) +
                    "\n$SPEC_REM:\nVextrion sound-card spectrometer\n";
    const std::string date = SpeDate(s.startTime);
    if (!date.empty()) t += "$DATE_MEA:\n" + date + "\n";
    // Live time goes first, then real time; ReadSpe scans them in that order.
    t += "$MEAS_TIM:\n" + Number(s.liveSeconds) + " " + Number(s.realSeconds) + "\n";
    // The range names the first and last channel, both included: 1024 channels give "0 1023" and
    // then 1024 lines.
    t += "$DATA:\n0 " + std::to_string(s.counts.empty() ? 0 : s.counts.size() - 1) + "\n";
    for (uint64_t c : s.counts) t += std::to_string(c) + "\n";
    const EnergyCalibration& cal = s.calibration;
    if (cal.Calibrated()) {
        if (!cal.points.empty()) {
            t += "$ENER_TABLE:\n" + std::to_string(cal.points.size()) + "\n";
            for (const CalibrationPoint& p : cal.points)
                t += Number(p.channel) + " " + Number(p.energyKeV) + "\n";
        }
        // The number of coefficients stands on its own line and the coefficients share the next,
        // ending in their unit. ReadSpe stops at that number and so does not reach "keV".
        t += "$MCA_CAL:\n" + std::to_string(cal.coefficients.size()) + "\n";
        for (size_t i = 0; i < cal.coefficients.size(); ++i)
            t += (i ? " " : "") + Number(cal.coefficients[i]);
        t += " keV\n";
    }
    return t;
}

// The loop looks for section names, and each known section reads its own lines from the same
// stream. Lines of other sections fall through until the next $. The record is emptied first and
// filled as the text is read, so after a failure it may hold part of the file.
bool ReadSpe(const std::string& text, SpectrumRecord* record, std::string* error) {
    *record = {};
    Spectrum& s = record->foreground;
    std::istringstream in(text);
    std::string line, section;
    bool haveData = false, haveTimes = false;
    while (std::getline(in, line)) {
        // CRLF files leave a carriage return at the line's end, and the section names below are
        // compared whole.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '$') {
            section = line;
            if (section == "$SPEC_ID:") {
                std::getline(in, record->deviceName);
            } else if (section == "$DATE_MEA:") {
                std::getline(in, line);
                s.startTime = IsoDate(line);
            } else if (section == "$MEAS_TIM:") {
                std::getline(in, line);
                // A line with one number sets the live time but leaves this false, and both times
                // are then put back to 0 after the loop.
                haveTimes =
                    std::sscanf(line.c_str(), "%lf %lf", &s.liveSeconds, &s.realSeconds) == 2;
            } else if (section == "$DATA:") {
                std::getline(in, line);
                long first = 0, last = -1;
                // The span is checked before any count is read. Since last - first is one less
                // than the number of channels, a span equal to kMostChannels is already one too
                // many.
                if (std::sscanf(line.c_str(), "%ld %ld", &first, &last) != 2 || last < first ||
                    last - first >= static_cast<long>(kMostChannels)) {
                    *error = "$DATA: needs its first and last channel";
                    return false;
                }
                for (long i = first; i <= last; ++i) {
                    if (!std::getline(in, line)) {
                        *error = "$DATA: ends before its last channel";
                        return false;
                    }
                    char* end = nullptr;
                    uint64_t count = 0;
                    // strtod gives 0 for text without a number, which would pass as an empty
                    // channel; `end` still at the line's start tells the two apart. CountFrom must
                    // stay on the left, because its argument sets `end`.
                    if (!CountFrom(std::strtod(line.c_str(), &end), &count) ||
                        end == line.c_str()) {
                        *error = "$DATA: a count is not a whole number";
                        return false;
                    }
                    s.counts.push_back(count);
                }
                haveData = true;
            } else if (section == "$ENER_TABLE:") {
                std::getline(in, line);
                const int n = std::atoi(line.c_str());
                // A line without two numbers adds no point but still counts towards n. If the
                // count itself is no number, atoi gives 0 and nothing is read.
                for (int i = 0; i < n && std::getline(in, line); ++i) {
                    CalibrationPoint p;
                    if (std::sscanf(line.c_str(), "%lf %lf", &p.channel, &p.energyKeV) == 2)
                        s.calibration.points.push_back(p);
                }
            } else if (section == "$MCA_CAL:") {
                std::getline(in, line);
                const int n = std::atoi(line.c_str());
                std::getline(in, line);
                std::istringstream cs(line);
                double c;
                // Both limits are needed: n ends the list before the unit, and a failed extraction
                // ends it when the line holds fewer numbers. With 2 and "0 0.5 keV" it takes 0 and
                // 0.5.
                for (int i = 0; i < n && cs >> c; ++i) s.calibration.coefficients.push_back(c);
            }
        }
    }
    // The counts are the one section that must be there; date, times and calibration may be
    // missing.
    if (!haveData) {
        *error = "no $DATA: section: not an SPE file";
        return false;
    }
    if (!haveTimes) s.liveSeconds = s.realSeconds = 0;
    return PlausibleRecord(*record, error);
}

std::string CsvText(const Spectrum& s) {
    std::string t = "channel,counts\n";
    for (size_t i = 0; i < s.counts.size(); ++i)
        t += std::to_string(i) + "," + std::to_string(s.counts[i]) + "\n";
    // After the table, as comments, so that a reader of channel,counts alone reads on.
    t += "# real_time_s," + Number(s.realSeconds) + "\n";
    // ReadCsv finds these lines by exact name and number of fields, so both sides have to change
    // together.
    t += "# live_time_s," + Number(s.liveSeconds) + "\n";
    if (!s.startTime.empty()) t += "# start_time," + s.startTime + "\n";
    if (s.calibration.Calibrated()) {
        t += "# calibration_coefficients";
        for (double c : s.calibration.coefficients) t += "," + Number(c);
        t += "\n";
        // One line a point, unlike the coefficients, which share a single line because their order
        // gives each its power.
        for (const CalibrationPoint& p : s.calibration.points)
            t += "# calibration_point," + Number(p.channel) + "," + Number(p.energyKeV) + "\n";
    }
    return t;
}

// Lines starting with # may stand anywhere and fill in times and calibration; names it does not
// know are passed over. The other lines must count the channels up from 0 without a gap.
bool ReadCsv(const std::string& text, SpectrumRecord* record, std::string* error) {
    *record = {};
    Spectrum& s = record->foreground;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            std::vector<std::string> f;
            const size_t from = line.find_first_not_of("# ");
            if (from == std::string::npos) continue;
            std::istringstream fs(line.substr(from));
            for (std::string x; std::getline(fs, x, ',');) f.push_back(x);
            if (f.size() == 2 && f[0] == "real_time_s") s.realSeconds = std::atof(f[1].c_str());
            if (f.size() == 2 && f[0] == "live_time_s") s.liveSeconds = std::atof(f[1].c_str());
            if (f.size() == 2 && f[0] == "start_time") s.startTime = f[1];
            // At least two coefficients after the name: "calibration_coefficients,0,0.5" splits
            // into three fields and gives 0 and 0.5.
            if (f.size() >= 3 && f[0] == "calibration_coefficients")
                for (size_t i = 1; i < f.size(); ++i)
                    s.calibration.coefficients.push_back(std::atof(f[i].c_str()));
            if (f.size() == 3 && f[0] == "calibration_point")
                s.calibration.points.push_back({std::atof(f[1].c_str()), std::atof(f[2].c_str())});
            continue;
        }
        // Only the first line may be a header, known by a character that no row of numbers has. A
        // file that starts with "0,12" loses no channel.
        if (lineNumber == 1 && line.find_first_not_of("0123456789,. ") != std::string::npos)
            continue;  // the header
        unsigned long long channel = 0, counts = 0;
        char tail = 0;
        // The minus sign is looked for apart because %llu accepts "-1" and wraps it to a huge
        // count. %c catches anything after the counts: "0,12x" scans three items, not two. The
        // channel must equal the number of counts so far, which rules out gaps and repeats.
        if (line.find('-') != std::string::npos ||
            std::sscanf(line.c_str(), "%llu,%llu%c", &channel, &counts, &tail) != 2 ||
            channel != s.counts.size() || s.counts.size() == kMostChannels) {
            *error = "line " + std::to_string(lineNumber) + " is not \"channel,counts\" in order";
            return false;
        }
        s.counts.push_back(counts);
    }
    // Reached with an empty text, or one of nothing but a header and comments.
    if (s.counts.empty()) {
        *error = "no channels in the file";
        return false;
    }
    return PlausibleRecord(*record, error);
}

}  // namespace vx
