/*
 * Checks how the command line for spectrum runs is parsed and which mistakes are refused. Parse
 * puts a program name before the arguments, as main would receive them, and the tests read the
 * mode, the values and the error text from the returned CommandLine. With --headless the options
 * lead to a Spectrum run, without it to the Window mode. Refused input yields UsageError and a
 * message that names the rule.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "cli/command_line.h"

namespace vx {
namespace {

CommandLine Parse(std::initializer_list<const char*> args) {
    // The first element fills the place of argv[0], which is the program name and not an option.
    std::vector<const char*> argv{"vextrion"};
    argv.insert(argv.end(), args);
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(SpectrumOptions, AHeadlessSpectrumRunTakesItsOptions) {
    const CommandLine cl =
        Parse({"--headless", "--spectrum", "--input", "probe.wav", "--spectrum-out", "a.N42",
               "--channels", "2048", "--calibration", "412:661.7,1620:2614.5", "--probe-channel",
               "2", "--rate", "96000", "--seconds", "86400", "--background", "room.json"});
    // Stops here on a wrong mode and prints the parser's own message, since the values below would
    // mean little after a refusal.
    ASSERT_EQ(cl.mode, RunMode::Spectrum) << cl.error;
    EXPECT_EQ(cl.spectrum.out, "a.N42");
    EXPECT_EQ(cl.spectrum.channels, 2048);
    EXPECT_EQ(cl.spectrum.calibration, "412:661.7,1620:2614.5");
    // Users count channels from 1, the code from 0, so "2" is stored as 1. This is why "0" is
    // refused further down.
    EXPECT_EQ(cl.spectrum.probeChannel, 1);
    EXPECT_EQ(cl.spectrum.sampleRate, 96000);
    EXPECT_EQ(cl.spectrum.background, "room.json");
    // A spectrum run shares this field with --analyze but has a higher limit: 86400 is accepted
    // here, while --analyze stops at 3600.
    EXPECT_EQ(cl.analyzeSeconds, 86400);
    EXPECT_EQ(cl.inputFile, "probe.wav");
}

TEST(SpectrumOptions, WithoutHeadlessItIsTheSpectrumWindow) {
    const CommandLine cl = Parse({"--spectrum", "--input", "probe.wav", "--spectrum-shape",
                                  "low-shape.json", "--calibration", "412:661.7,1620:2614.5"});
    ASSERT_EQ(cl.mode, RunMode::Window) << cl.error;
    EXPECT_TRUE(cl.spectrum.requested);
    EXPECT_EQ(cl.spectrum.shape, "low-shape.json");
    EXPECT_EQ(cl.inputFile, "probe.wav");
}

struct Refused {
    std::vector<const char*> args;
    // A part of the expected message, not the whole text, so the wording around it may change.
    const char* says;
};

// Several cases sit just past a limit: 604801 seconds for a spectrum, 3601 for --analyze, channel
// 0 where counting starts at 1. Calibration points are CHANNEL:KEV pairs, so "5:100,5:200" repeats
// a channel, and "5:300,9:200" falls in energy from 300 to 200 while the channel rises.
TEST(SpectrumOptions, WhatCannotBeUsedIsSaid) {
    const std::vector<Refused> cases = {
        {{"--spectrum", "--input", "probe.wav", "--mqtt", "mqtt://localhost"},
         "--headless --spectrum"},
        {{"--headless", "--spectrum"}, "needs --spectrum-out"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.txt"}, ".n42, .json, .spe or .csv"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--channels", "1000"},
         "1024, 2048 or 4096"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--calibration", "1:2"},
         "2 or 3 points"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--calibration", "5:100,5:200"},
         "same channel"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--calibration", "5:300,9:200"},
         "rise with the channel"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--calibration", "a:1,2:b"},
         "CHANNEL:KEV"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--rate", "11025"}, "192000"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--probe-channel", "0"},
         "from 1 to 64"},
        {{"--headless", "--spectrum", "--spectrum-out", "a.n42", "--seconds", "604801"}, "604800"},
        {{"--headless", "--spectrum-out", "a.n42"}, "go with --spectrum"},
        {{"--headless", "--seconds", "10"}, "--analyze or --spectrum"},
        {{"--analyze", "x.wav", "--seconds", "3601"}, "at most 3600"},
    };
    for (const Refused& c : cases) {
        std::vector<const char*> argv{"vextrion"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine cl = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(cl.mode, RunMode::UsageError) << c.says;
        EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
    }
}

}  // namespace
}  // namespace vx
