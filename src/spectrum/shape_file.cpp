/*
 * Turns a learnt pulse shape into JSON text and back, and keeps that text in a file. Reading is
 * the stricter side: a missing field is refused, and the peak position, the values and the sample
 * extents are checked against each other, because the matching takes its window and its grid
 * position from them. The caller's shape and rate are assigned after the last check, so a failed
 * read leaves both as they were.
 */
#include "spectrum/shape_file.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "spectrum/spectrum_file.h"

namespace vx {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kFormat = "vextrion-pulse-shape";
constexpr int kVersion = 1;
// A shape reaches a few milliseconds at 192 kHz: far under this many grid points.
constexpr size_t kMostValues = 1 << 16;
// The longest window a match takes, in samples.
constexpr int32_t kLongestWindow = 512;
// 4 MiB is 64 bytes for each of 65536 values, more than a double's digits, comma and indent take.
constexpr int64_t kLargestShapeFile = 4 << 20;

// The result is false in every case, so a check can set its reason and leave in one statement.
// `error` must not be null.
bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

}  // namespace

std::string ShapeText(const PulseTemplate& s, int32_t sampleRate) {
    const json j = {{"format", kFormat},
                    {"version", kVersion},
                    {"sample_rate", sampleRate},
                    {"oversampling", kShapeOversampling},
                    {"negative", s.negative},
                    {"peak_index", s.peakIndex},
                    {"pre_samples", s.preSamples},
                    {"post_samples", s.postSamples},
                    {"pulses_learnt", s.pulsesLearnt},
                    {"noise_variance", s.noiseVariance},
                    {"spread", s.spread},
                    {"values", s.values}};
    // The indent of 1 puts each value on a line of its own. A NaN or infinity would come out as
    // null, which ReadShape refuses.
    return j.dump(1) + "\n";
}

bool ReadShape(const std::string& text, PulseTemplate* out, int32_t* sampleRate,
               std::string* error) {
    // The `false` turns exceptions off: malformed text gives a discarded value, tested on the next
    // line, as this call stands outside the try block.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Fail(error, "not JSON");
    if (j.value("format", "") != kFormat)
        return Fail(error, std::string("not a pulse shape (no \"format\": \"") + kFormat + "\")");
    try {
        if (j.at("version").get<int>() != kVersion)
            return Fail(error, "a pulse shape of another version");
        // Positions count grid steps, so a shape made with 8 steps a sample would be read here as
        // a pulse half as long.
        if (j.at("oversampling").get<int>() != kShapeOversampling)
            return Fail(error, "a shape on another grid than 1/16 of a sample");
        PulseTemplate s;
        // Read as 64 bits so that an oversized number meets the range check below instead of being
        // cut to 32 bits first; after that check the narrowing cast loses nothing.
        const int64_t rate = j.at("sample_rate").get<int64_t>();
        s.negative = j.at("negative").get<bool>();
        s.peakIndex = j.at("peak_index").get<int32_t>();
        s.preSamples = j.at("pre_samples").get<int32_t>();
        s.postSamples = j.at("post_samples").get<int32_t>();
        s.pulsesLearnt = j.at("pulses_learnt").get<int32_t>();
        s.noiseVariance = j.at("noise_variance").get<double>();
        s.spread = j.at("spread").get<double>();
        const json& values = j.at("values");
        // Three is the least ShapeLearner::Finish can make: the peak with a zero on either side.
        if (!values.is_array() || values.size() < 3 || values.size() > kMostValues)
            return Fail(error, "\"values\" is no list of 3 to 65536 numbers");
        for (const json& v : values) {
            if (!v.is_number() || !std::isfinite(v.get<double>()))
                return Fail(error, "\"values\" holds something that is not a number");
            s.values.push_back(v.get<double>());
        }
        if (rate < 8000 || rate > 768000)
            return Fail(error, "a sample rate of " + std::to_string(rate) + " Hz");
        const auto size = static_cast<int32_t>(s.values.size());
        // This has to come before the peak's value is looked up, as it also keeps that index
        // within the list.
        if (s.peakIndex <= 0 || s.peakIndex >= size - 1)
            return Fail(error, "its peak is outside its values");
        if (std::fabs(s.values[static_cast<size_t>(s.peakIndex)] - 1.0) > 1e-6)
            return Fail(error, "its values are not 1 at its peak");
        for (double v : s.values)
            if (v > 1.0 + 1e-6) return Fail(error, "a value over its peak's 1");
        // The windows it is matched over must hold it, as the learning made them.
        if (s.preSamples != (s.peakIndex + kShapeOversampling - 1) / kShapeOversampling ||
            s.postSamples != (size - 1 - s.peakIndex + kShapeOversampling - 1) / kShapeOversampling)
            return Fail(error, "its samples before and after the peak do not fit its values");
        // Both extents are rounded up to whole samples: with the peak at 40 of 200 values they are
        // 55 / 16 = 3 and 174 / 16 = 10, so with the peak sample the window is 14 long.
        if (s.preSamples + s.postSamples + 1 > kLongestWindow)
            return Fail(error, "longer than the " + std::to_string(kLongestWindow) +
                                   " samples a pulse is matched over");
        if (!(s.noiseVariance >= 0) || !(s.spread >= 0) || !std::isfinite(s.noiseVariance) ||
            !std::isfinite(s.spread))
            return Fail(error, "a negative noise or spread");
        *out = std::move(s);
        *sampleRate = static_cast<int32_t>(rate);
        return true;
    } catch (const json::exception&) {
        return Fail(error, "a field is missing or not of its kind");
    }
}

bool WriteShapeFile(const std::string& path, const PulseTemplate& shape, int32_t sampleRate,
                    std::string* error) {
    return ReplaceFile(path, ShapeText(shape, sampleRate), error);
}

bool ReadShapeFile(const std::string& path, PulseTemplate* shape, int32_t* sampleRate,
                   std::string* error) {
    std::string text;
    if (!ReadWholeFile(path, kLargestShapeFile, &text, error)) return false;
    // ReadShape knows nothing of the file, so its reason is caught apart and the path put before
    // it.
    std::string why;
    if (ReadShape(text, shape, sampleRate, &why)) return true;
    *error = path + ": " + why;
    return false;
}

}  // namespace vx
