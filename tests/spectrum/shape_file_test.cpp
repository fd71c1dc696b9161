// A learnt shape kept in its file and given back: the same shape, a run at a rate too high to
// learn at that measures from its first pulse, and files that are no shape refused with a reason.
#include "spectrum/shape_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "made_stream.h"

namespace vx {
namespace {

// Learns a shape from six seconds of the probe, about 1800 pulses at the 300 cps both callers set.
// The stage check is an EXPECT because ASSERT cannot be used in a function that returns a value,
// so the shape is returned even if learning has not ended.
PulseTemplate LearntShape(const ProbeModel& model) {
    ProbeStream stream(model);
    stream.KeepPulses(false);
    PulseProcessor p(test::SettingsFor(model));
    test::RunProbe(stream, p, 6);
    EXPECT_EQ(p.Stage(), PulseStage::Measuring);
    return p.Shape();
}

// Two parts: the learnt shape goes through the file and is compared field by field, then the shape
// as read back, not the one in memory, is given to a processor at a far higher rate.
TEST(ShapeFile, WrittenAndReadBackItMeasuresAHighRateFromTheStart) {
    ProbeModel model;
    model.countRate = 300;
    // Negative pulses, so that the sign has to come through the file as well.
    model.negative = true;
    const PulseTemplate learnt = LearntShape(model);
    // The process id keeps test processes running at the same time from writing over each other's
    // file.
    const std::string path = std::filesystem::temp_directory_path() /
                             ("vx-shape-" + std::to_string(::getpid()) + ".json");
    std::string error;
    ASSERT_TRUE(WriteShapeFile(path, learnt, model.sampleRate, &error)) << error;
    PulseTemplate read;
    int32_t rate = 0;
    ASSERT_TRUE(ReadShapeFile(path, &read, &rate, &error)) << error;
    std::filesystem::remove(path);
    EXPECT_EQ(rate, 48000);
    // Compared exactly, without a tolerance: the text must hold enough digits for each value to
    // come back as the same number.
    EXPECT_EQ(read.values, learnt.values);
    EXPECT_EQ(read.peakIndex, learnt.peakIndex);
    EXPECT_EQ(read.preSamples, learnt.preSamples);
    EXPECT_EQ(read.postSamples, learnt.postSamples);
    EXPECT_EQ(read.pulsesLearnt, learnt.pulsesLearnt);
    EXPECT_TRUE(read.negative);
    EXPECT_DOUBLE_EQ(read.noiseVariance, learnt.noiseVariance);
    EXPECT_DOUBLE_EQ(read.spread, learnt.spread);

    // At 5000 cps few pulses stand alone long enough to learn from: 4 s learn nothing, while
    // the given shape measures all 4 s and finds the rate, the pulses past full scale with it.
    model.countRate = 5000;
    model.seed = 7;
    // The run without a shape is the control: it shows that this rate is too high to learn at, so
    // the success of the second run is owed to the given shape.
    for (const bool given : {false, true}) {
        // A new stream from the same model for each run. The pulses are kept this time, since
        // their number is the truth the rate is held to.
        ProbeStream stream(model);
        PulseSettings settings = test::SettingsFor(model);
        if (given) settings.shape = read;
        PulseProcessor p(settings);
        test::RunProbe(stream, p, 4);
        if (!given) {
            EXPECT_NE(p.Stage(), PulseStage::Measuring);
            continue;
        }
        // All four seconds count as real time, so none of them went into learning.
        EXPECT_DOUBLE_EQ(p.RealSeconds(), 4.0);
        ASSERT_GT(p.LiveSeconds(), 0.0);
        // Accepted over live time is the rate of the pulses made, within their Poisson spread.
        const double made = static_cast<double>(stream.Pulses().size()) / 4.0;
        const double accepted = static_cast<double>(p.Tally().accepted);
        // The tolerance is three standard errors, and at least 2 %. The 2 % takes over only above
        // 22500 accepted pulses, where 3 / sqrt(n) falls below 0.02; some 20000 are made here, so
        // the count decides. With 10000 accepted it would be 3 %, or 150 cps of 5000.
        EXPECT_NEAR(accepted / p.LiveSeconds(), made,
                    made * std::max(0.02, 3 / std::sqrt(accepted)));
    }
}

TEST(ShapeFile, WhatIsNoShapeIsRefusedWithItsReason) {
    ProbeModel model;
    model.countRate = 300;
    // Kept as parsed JSON so that each case can change one field of an otherwise good shape.
    const nlohmann::ordered_json good =
        nlohmann::ordered_json::parse(ShapeText(LearntShape(model), model.sampleRate));
    PulseTemplate shape;
    int32_t rate = 0;
    std::string error;
    // The unchanged shape has to be accepted first, or the refusals below could come from
    // something other than the field that was spoilt.
    ASSERT_TRUE(ReadShape(good.dump(), &shape, &rate, &error)) << error;
    // `spoil` is a plain function pointer, which the lambdas convert to because they capture
    // nothing. `says` is a part of the expected reason, not the whole of it.
    struct Case {
        const char* name;
        void (*spoil)(nlohmann::ordered_json&);
        const char* says;
    };
    // Each row breaks one rule of the format. The values are scaled to 1 at the peak, for
    // instance, so 0.5 at peak_index is refused, and so is a 3.0 elsewhere that stands above the
    // peak.
    const Case kCases[] = {
        {"a spectrum, not a shape", [](auto& j) { j["format"] = "NPESv2"; }, "not a pulse shape"},
        {"another version", [](auto& j) { j["version"] = 2; }, "another version"},
        {"another grid", [](auto& j) { j["oversampling"] = 8; }, "another grid"},
        {"no values", [](auto& j) { j.erase("values"); }, "missing"},
        {"a rate as text", [](auto& j) { j["sample_rate"] = "48000"; }, "missing or not"},
        {"no rate at all", [](auto& j) { j["sample_rate"] = 0; }, "sample rate of 0"},
        {"a word among the values", [](auto& j) { j["values"][3] = "x"; }, "not a number"},
        {"the peak past the end", [](auto& j) { j["peak_index"] = 100000; }, "outside"},
        {"not 1 at the peak",
         [](auto& j) { j["values"][j["peak_index"].template get<size_t>()] = 0.5; }, "not 1"},
        {"over the peak", [](auto& j) { j["values"][1] = 3.0; }, "over its peak"},
        {"a window that does not hold it", [](auto& j) { j["post_samples"] = 2; }, "do not fit"},
        {"a negative noise", [](auto& j) { j["noise_variance"] = -1.0; }, "negative"},
    };
    for (const Case& c : kCases) {
        nlohmann::ordered_json j = good;
        c.spoil(j);
        // Cleared so that the reason of the case before cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(ReadShape(j.dump(), &shape, &rate, &error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    // JSON cut off in the middle: refused at parsing, before any field is looked at.
    EXPECT_FALSE(ReadShape("{\"format\": ", &shape, &rate, &error));
    EXPECT_EQ(error, "not JSON");
    // This path exists and can be opened, but reading it never comes to an end, so it has to be
    // refused for its file type and not for its content.
    EXPECT_FALSE(ReadShapeFile("/dev/zero", &shape, &rate, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(ReadShapeFile("/nonexistent/shape.json", &shape, &rate, &error));
    EXPECT_NE(error.find("/nonexistent/shape.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace vx
