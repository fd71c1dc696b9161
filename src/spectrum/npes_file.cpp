// NPESv2 JSON: one data package with the spectrum and its background. The format keeps whole
// seconds only; the exact times and the calibration points go beside them in deviceData,
// which takes properties of its own.
#include <nlohmann/json.hpp>

#include <cmath>

#include "spectrum/file_checks.h"
#include "spectrum/spectrum_file.h"

namespace vx {

namespace {

using nlohmann::json;

json SpectrumJson(const Spectrum& s) {
    json j;
    j["numberOfChannels"] = s.counts.size();
    if (s.calibration.Calibrated())
        j["energyCalibration"] = {{"polynomialOrder", s.calibration.coefficients.size() - 1},
                                  {"coefficients", s.calibration.coefficients}};
    j["validPulseCount"] = s.Total();
    // The format's single time is the live time, rounded: 59.6 s is written as 60.
    j["measurementTime"] = static_cast<int64_t>(std::llround(s.liveSeconds));
    j["spectrum"] = s.counts;
    return j;
}

// SpectrumFrom looks these values up by the same keys, so a key renamed here must be renamed
// there.
json TimesJson(const Spectrum& s) {
    json points = json::array();
    for (const CalibrationPoint& p : s.calibration.points)
        points.push_back({{"channel", p.channel}, {"energy", p.energyKeV}});
    return {{"realTime", s.realSeconds},
            {"liveTime", s.liveSeconds},
            {"startTime", s.startTime},
            {"calibrationPoints", points}};
}

// Appends to the vectors in `s`, so it must be given an empty spectrum; ReadNpesJson clears the
// record first. `times` may be null, and then only the format's own fields are used.
bool SpectrumFrom(const json& j, const json* times, Spectrum* s, std::string* error) {
    if (!j.is_object() || !j.contains("spectrum") || !j["spectrum"].is_array()) {
        *error = "an energy spectrum without its channels";
        return false;
    }
    if (j["spectrum"].size() > kMostChannels) {
        *error = "an energy spectrum of more than 65536 channels";
        return false;
    }
    for (const json& c : j["spectrum"]) {
        // 12.0 is a floating-point number in JSON and is refused. A count of 2^63 or more turns
        // negative in the signed conversion and is refused as well.
        if (!c.is_number_integer() || c.get<int64_t>() < 0) {
            *error = "a channel's count is not a whole number";
            return false;
        }
        s->counts.push_back(c.get<uint64_t>());
    }
    if (j.contains("energyCalibration")) {
        for (const json& c : j["energyCalibration"].value("coefficients", json::array()))
            if (c.is_number()) s->calibration.coefficients.push_back(c.get<double>());
    }
    // Both times start from the whole seconds, and the exact ones replace them if present: 60 may
    // become 61.2 real and 59.6 live.
    s->liveSeconds = s->realSeconds = j.value("measurementTime", 0.0);
    if (times != nullptr && times->is_object()) {
        s->realSeconds = times->value("realTime", s->realSeconds);
        s->liveSeconds = times->value("liveTime", s->liveSeconds);
        s->startTime = times->value("startTime", "");
        for (const json& p : times->value("calibrationPoints", json::array()))
            s->calibration.points.push_back({p.value("channel", 0.0), p.value("energy", 0.0)});
    }
    return true;
}

}  // namespace

std::string NpesText(const SpectrumRecord& record) {
    json result;
    result["startTime"] = record.foreground.startTime;
    result["energySpectrum"] = SpectrumJson(record.foreground);
    json device = {{"softwareName", "Vextrion"},
                   {"deviceName", record.deviceName},
                   {"vextrionTimes", TimesJson(record.foreground)}};
    if (record.hasBackground) {
        result["backgroundEnergySpectrum"] = SpectrumJson(record.background);
        device["vextrionBackgroundTimes"] = TimesJson(record.background);
    }
    // An unknown start is left out altogether instead of being written as empty text.
    if (record.foreground.startTime.empty()) result.erase("startTime");
    // nlohmann's brace lists become an object when each element is a pair led by a string.
    // json::array makes "data" a list, here of one package.
    const json doc = {{"schemaVersion", "NPESv2"},
                      {"data", json::array({{{"deviceData", device}, {"resultData", result}}})}};
    return doc.dump() + "\n";
}

namespace {

bool ReadNpesJson(const std::string& text, SpectrumRecord* record, std::string* error) {
    // With exceptions turned off, a syntax error gives a discarded value, which the next test
    // looks for.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        *error = "not JSON";
        return false;
    }
    // The order of the tests matters: `[]` on a const object needs the key to exist, so `contains`
    // comes first.
    if (doc.value("schemaVersion", "") != "NPESv2" || !doc.contains("data") ||
        !doc["data"].is_array() || doc["data"].empty()) {
        *error = "not an NPESv2 file (no schemaVersion \"NPESv2\" with data)";
        return false;
    }
    // Only the first package is read.
    const json& package = doc["data"][0];
    const json result = package.value("resultData", json::object());
    // `value` returns a copy. The pointers to the times below point into `device`, so it must live
    // until both SpectrumFrom calls are done.
    const json device = package.value("deviceData", json::object());
    *record = {};
    record->deviceName = device.value("deviceName", "");
    const json* times = device.contains("vextrionTimes") ? &device["vextrionTimes"] : nullptr;
    if (!result.contains("energySpectrum") ||
        !SpectrumFrom(result["energySpectrum"], times, &record->foreground, error)) {
        // SpectrumFrom writes its own message when it fails; this one is for a missing key.
        if (error->empty()) *error = "no energySpectrum in the file";
        return false;
    }
    // The format's own start time wins over the one kept in deviceData, which remains the
    // fallback.
    record->foreground.startTime = result.value("startTime", record->foreground.startTime);
    if (result.contains("backgroundEnergySpectrum")) {
        const json* bt = device.contains("vextrionBackgroundTimes")
                             ? &device["vextrionBackgroundTimes"]
                             : nullptr;
        if (!SpectrumFrom(result["backgroundEnergySpectrum"], bt, &record->background, error))
            return false;
        // Set only after the background was read in full, since PlausibleRecord and the writers go
        // by this flag.
        record->hasBackground = true;
    }
    return true;
}

}  // namespace

bool ReadNpes(const std::string& text, SpectrumRecord* record, std::string* error) {
    // A field of another type than the format's (a time as a string) is thrown as a type error.
    try {
        if (!ReadNpesJson(text, record, error)) return false;
    } catch (const json::exception& e) {
        *error = std::string("not an NPESv2 file: ") + e.what();
        return false;
    }
    // SpectrumFrom lets an empty channel list and negative times through; they are refused here.
    return PlausibleRecord(*record, error);
}

}  // namespace vx
