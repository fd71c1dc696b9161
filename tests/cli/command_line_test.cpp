/*
 * Checks how an argument list becomes a CommandLine: run mode, files, device, setting overrides
 * and two-tube options. A refused list comes back as RunMode::UsageError with a text in error, so
 * tests of accepted lists often assert the mode first and print that text. The steps after parsing
 * are covered too: ApplySettingOverrides writes the overrides into the counter settings,
 * SettingsOf turns the two-tube options into frames, and ChooseDevice and StartDeviceIndex arrive
 * at a device index.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "cli/command_line.h"
#include "cli/device_choice.h"

namespace vx {
namespace {

// Puts a program name in front, since the real arguments start at argv[1]. The array has no null
// pointer at its end, so the parser has to go by the count.
CommandLine Parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"vextrion"};
    argv.insert(argv.end(), args);
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct InstanceCase {
    const char* text;
    std::optional<int> expected;  // nothing: refused
};

class InstanceNumber : public ::testing::TestWithParam<InstanceCase> {};

TEST_P(InstanceNumber, AWholeNumberOrNothing) {
    EXPECT_EQ(ReadInstanceNumber(GetParam().text), GetParam().expected);
}

// Blanks and one sign may lead, but nothing may follow the digits. The large values guard against
// wrapping: cut to 32 bits, 4294967296 would become 0 and 4294967297 would become 1, both usable
// device numbers. 2147483647 is the largest int and is accepted; one more is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceNumber,
    ::testing::Values(InstanceCase{"2", 2}, InstanceCase{"-1", -1}, InstanceCase{"  +7", 7},
                      InstanceCase{"2147483647", 2147483647}, InstanceCase{"2abc", std::nullopt},
                      InstanceCase{"abc", std::nullopt}, InstanceCase{"usb", std::nullopt},
                      InstanceCase{"", std::nullopt}, InstanceCase{"-", std::nullopt},
                      InstanceCase{"4294967296", std::nullopt},
                      InstanceCase{"4294967297", std::nullopt},
                      InstanceCase{"2147483648", std::nullopt}, InstanceCase{"1.5", std::nullopt},
                      InstanceCase{"+-1", std::nullopt}));

TEST(CommandLine, NoArgumentsIsWindowOnDeviceZero) {
    const auto cl = Parse({});
    EXPECT_EQ(cl.mode, RunMode::Window);
    EXPECT_EQ(cl.instanceNumber, 0);
    // Tells a missing number from a typed 0, as instanceNumber is 0 in both cases.
    EXPECT_FALSE(cl.hasInstanceArgument);
}

TEST(CommandLine, TheDeviceNumberAfterTheOptions) {
    // A dash followed by digits is read as the device number, not as an unknown option.
    const auto cl = Parse({"--input", "a.wav", "-1"});
    EXPECT_EQ(cl.mode, RunMode::Window);
    EXPECT_EQ(cl.instanceNumber, -1);
    EXPECT_TRUE(cl.hasInstanceArgument);
    EXPECT_EQ(cl.inputFile, "a.wav");
    // Two numbers: one of them would be dropped.
    EXPECT_EQ(Parse({"3", "--input", "a.wav", "-1"}).mode, RunMode::UsageError);
}

TEST(CommandLine, HeadlessWithEveryOption) {
    // Mixes the two ways to give a value, "--input=rec.flac" and "--minutes 90", and puts the
    // device number last.
    const auto cl = Parse({"--headless", "--input=rec.flac", "--fast", "--data-dir", "/tmp/x",
                           "--minutes", "90", "--start-time", "2012-08-15 10:00:00", "1"});
    // Stops here on a refused line, so the reason is printed instead of a row of wrong fields.
    ASSERT_EQ(cl.mode, RunMode::Headless) << cl.error;
    EXPECT_EQ(cl.inputFile, "rec.flac");
    EXPECT_TRUE(cl.fast);
    EXPECT_EQ(cl.dataDir, "/tmp/x");
    EXPECT_EQ(cl.minutes, 90);
    EXPECT_TRUE(cl.hasStartTime);
    EXPECT_EQ(cl.startTime, (LocalTime{2012, 8, 15, 10, 0, 0}));
    EXPECT_EQ(cl.instanceNumber, 1);
}

TEST(CommandLine, ModesForInformationOptions) {
    EXPECT_EQ(Parse({"--help"}).mode, RunMode::Help);
    EXPECT_EQ(Parse({"-h"}).mode, RunMode::Help);
    EXPECT_EQ(Parse({"--version"}).mode, RunMode::Version);
    EXPECT_EQ(Parse({"--list-devices"}).mode, RunMode::ListDevices);
}

class BadCommandLine : public ::testing::TestWithParam<std::vector<const char*>> {};

// Checks only that there is some message; tests further down look at the wording for settings,
// devices and two-tube options.
TEST_P(BadCommandLine, IsAUsageErrorWithAMessage) {
    std::vector<const char*> argv{"vextrion"};
    for (const char* a : GetParam()) argv.push_back(a);
    const auto cl = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cl.mode, RunMode::UsageError);
    EXPECT_FALSE(cl.error.empty());
}

// Besides unknown names and missing values, the rows hold rules between options: --fast needs both
// --headless and --input, --plot-out needs --plot, and an option given twice is refused.
// 2013-02-29 fails because 2013 is no leap year. "--lang=" with "2" after it has an empty value
// and does not take the next argument. The tests are named by index because the option texts hold
// characters that a test name may not have.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        std::vector<const char*>{"--bogus"}, std::vector<const char*>{"--input"},
        std::vector<const char*>{"--input", ""}, std::vector<const char*>{"--input="},
        std::vector<const char*>{"--data-dir"}, std::vector<const char*>{"--headless", "--minutes"},
        std::vector<const char*>{"--headless", "--minutes", "abc"},
        std::vector<const char*>{"--headless", "--minutes", "0"},
        std::vector<const char*>{"--headless", "--minutes", "-5"},
        std::vector<const char*>{"--headless", "--minutes", "99999999999999999999999"},
        std::vector<const char*>{"--headless", "--input", "a", "--fast", "--start-time",
                                 "2012-13-01 00:00:00"},
        std::vector<const char*>{"--headless", "--input", "a", "--fast", "--start-time",
                                 "2013-02-29 00:00:00"},
        std::vector<const char*>{"--headless", "--input", "a", "--fast", "--start-time",
                                 "yesterday"},
        std::vector<const char*>{"--headless", "--fast"},
        std::vector<const char*>{"--fast", "--input", "a"},
        std::vector<const char*>{"--headless=1"},
        // Names are spelt out in full, so a new option never makes an old
        // abbreviation ambiguous.
        std::vector<const char*>{"--head"}, std::vector<const char*>{"--h"},
        std::vector<const char*>{"--=3"}, std::vector<const char*>{"--lang", "de"},
        std::vector<const char*>{"--lang", "JA"}, std::vector<const char*>{"--lang"},
        std::vector<const char*>{"--lang=", "2"}, std::vector<const char*>{"--plot-out", "a.png"},
        std::vector<const char*>{"--plot", "a.csv", "--headless"},
        std::vector<const char*>{"--plot", "a.csv", "b.csv"},
        std::vector<const char*>{"--plot", "a.csv", "--events", "e.jsonl"},
        std::vector<const char*>{"--threshold", "5", "--threshold", "6"},
        std::vector<const char*>{"--analyze", "a.wav", "--plot", "a.png"},
        std::vector<const char*>{"--list-devices", "--metrics", "127.0.0.1:0"},
        std::vector<const char*>{"--plot"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(CommandLine, LanguageAndPlot) {
    EXPECT_EQ(Parse({"--lang", "en"}).language, "en");
    EXPECT_EQ(Parse({"--lang=ja", "2"}).language, "ja");
    EXPECT_EQ(Parse({"--lang=ja", "2"}).mode, RunMode::Window);
    // An empty text stands for no --lang at all; "--lang=" cannot produce it, being a usage error.
    EXPECT_EQ(Parse({}).language, "");
    const auto plot = Parse({"--plot", "gc-a-010203.csv", "--plot-out", "/tmp/p.png"});
    EXPECT_EQ(plot.mode, RunMode::Plot) << plot.error;
    EXPECT_EQ(plot.plotFile, "gc-a-010203.csv");
    EXPECT_EQ(plot.plotOut, "/tmp/p.png");
    // --lang may go with --plot, unlike --headless, --events or a second file.
    EXPECT_EQ(Parse({"--plot", "x.csv", "--lang", "en"}).mode, RunMode::Plot);
}

TEST(CommandLine, ValuesAndInstanceNumbersThatLookLikeOptions) {
    // An option that needs a value takes the next argument whatever it looks like, so "-h" is a
    // file name here and not a call for help. Only "-7", which no option claims, is the device
    // number.
    const auto value = Parse({"--data-dir", "-1", "--input", "-h", "--", "-7"});
    ASSERT_EQ(value.mode, RunMode::Window) << value.error;
    EXPECT_EQ(value.dataDir, "-1");
    EXPECT_EQ(value.inputFile, "-h");
    EXPECT_EQ(value.instanceNumber, -7);
    // "--" is passed over: what follows is read as before it.
    EXPECT_EQ(Parse({"--", "--version"}).mode, RunMode::Version);
    EXPECT_EQ(Parse({"-hx"}).mode, RunMode::UsageError);  // no device number
}

TEST(CommandLine, UsageNamesEveryOption) {
    const std::string usage = UsageText();
    for (const char* opt : {"--input", "--list-devices", "--data-dir", "--headless", "--fast",
                            "--minutes", "--start-time", "--help", "--version"})
        EXPECT_NE(usage.find(opt), std::string::npos) << opt;
    // Goes through the option table itself, so a new row without a line in the usage text fails
    // here. Row names are stored without their dashes.
    for (const OptionRow& row : CommandOptions())
        EXPECT_NE(usage.find(std::string("--") + row.name), std::string::npos) << row.name;
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Sets each override once and compares the whole struct, so a value that lands in the wrong field
// fails as well. Two values sit at the edge of their range: the table of malformed settings
// refuses -32767 for --dc-offset and 11 for --trigger-delay.
TEST(SettingOptions, EachOptionSetsItsSetting) {
    const auto cl = Parse({"--threshold", "20", "--polarity", "inverted", "--shape", "tone",
                           "--dead-time", "2.345", "--dc-offset=-32766", "--trigger-delay", "10",
                           "--factor", "300", "--target", "500", "--high-pass", "200"});
    ASSERT_EQ(cl.mode, RunMode::Window) << cl.error;
    SettingOverrides expected;
    expected.triggerThreshold = 20;
    expected.polarityInverted = true;
    expected.pulseShape = PulseShape::Tone;
    // Written as whole thousandths times 0.001 because the comparison is exact: the literal 2.345
    // could differ from the product in its last bit.
    expected.deadTimeMs = 2345 * 0.001;
    expected.dcOffset = -32766;
    expected.triggerDelayMs = 10.0;
    expected.conversionFactor = 300;
    expected.fixedCountTarget = 500;
    expected.highPassHz = 200;
    EXPECT_EQ(cl.settings, expected);
    EXPECT_EQ(Parse({"--polarity", "normal", "--shape", "pulse"}).settings.polarityInverted, false);
}

// One --dead-time option serves two settings, and the pulse shape decides which. The first call
// names no shape, so 2.3 goes to the loaded Pulse and Tone keeps its 30.0.
TEST(SettingOptions, DeadTimeGoesToTheShapeInForce) {
    CounterSettings s;
    ApplyStartupSettings(s);
    SettingOverrides o;
    o.deadTimeMs = 2.3;
    ApplySettingOverrides(o, s);  // the loaded shape: Pulse
    EXPECT_EQ(s.pulseDeadTimeMs, 2.3);
    EXPECT_EQ(s.toneDeadTimeMs, 30.0);
    o.pulseShape = PulseShape::Tone;
    o.deadTimeMs = 40.0;
    // Shape and dead time now come together, and the shape has to be applied first: otherwise 40.0
    // would go to Pulse and overwrite the 2.3 checked below.
    ApplySettingOverrides(o, s);
    EXPECT_EQ(s.pulseShape, PulseShape::Tone);
    EXPECT_EQ(s.toneDeadTimeMs, 40.0);
    EXPECT_EQ(s.pulseDeadTimeMs, 2.3);
}

struct MalformedSetting {
    const char* option;
    const char* value;
};

class MalformedSettings : public ::testing::TestWithParam<MalformedSetting> {};

// The message has to quote both the option and the value as typed, so that the user can find the
// mistake in a long command line.
TEST_P(MalformedSettings, AreUsageErrorsNamingTheOption) {
    const auto cl = Parse({GetParam().option, GetParam().value});
    EXPECT_EQ(cl.mode, RunMode::UsageError);
    EXPECT_NE(cl.error.find(GetParam().option), std::string::npos) << cl.error;
    EXPECT_NE(cl.error.find(GetParam().value), std::string::npos) << cl.error;
}

// Trailing letters, exponents and fractions of a whole-number setting are refused, not cut off:
// "8k" does not become 8. --dead-time does take decimals, but 0.0005 is finer than a thousandth. A
// negative value such as "-5" is still read as the option's value, which is why the error can name
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSettings,
    ::testing::Values(
        MalformedSetting{"--threshold", "8k"}, MalformedSetting{"--threshold", "1e4"},
        MalformedSetting{"--threshold", "99999999999"}, MalformedSetting{"--polarity", "negative"},
        MalformedSetting{"--polarity", "Inverted"}, MalformedSetting{"--shape", "burst"},
        MalformedSetting{"--dead-time", "-1"}, MalformedSetting{"--dead-time", "0.5ms"},
        MalformedSetting{"--dead-time", "0.0005"}, MalformedSetting{"--dead-time", "1001"},
        MalformedSetting{"--dead-time", "."}, MalformedSetting{"--dc-offset", "-32767"},
        MalformedSetting{"--dc-offset", "40000"}, MalformedSetting{"--dc-offset", "1.5"},
        MalformedSetting{"--trigger-delay", "11"}, MalformedSetting{"--trigger-delay", "2.5"},
        MalformedSetting{"--factor", "0"}, MalformedSetting{"--factor", "150.5"},
        MalformedSetting{"--target", "0"}, MalformedSetting{"--target", "ten"},
        // The settings dialog's ranges.
        MalformedSetting{"--threshold", "-5"}, MalformedSetting{"--threshold", "99999999"},
        MalformedSetting{"--threshold", "32768"}, MalformedSetting{"--target", "33"},
        MalformedSetting{"--target", "37"}, MalformedSetting{"--target", "2000"},
        MalformedSetting{"--factor", "1000000000"}, MalformedSetting{"--high-pass", "5"},
        MalformedSetting{"--high-pass", "1001"}, MalformedSetting{"--high-pass", "-200"},
        MalformedSetting{"--high-pass", "200Hz"}));

struct ChoiceCase {
    const char* text;
    // An index into the list of names, counted from 0.
    int32_t index;       // -1: refused
    // Looked at only when index is -1, so accepted rows leave it empty.
    const char* saying;  // in the error
};

class DeviceByName : public ::testing::TestWithParam<ChoiceCase> {};

// A number picks by index, other text by a part of the name without regard to case. Each refusal
// must also list the devices with their numbers, which the fixed "  1: USB Audio CODEC" line
// stands for.
TEST_P(DeviceByName, PicksTheOneDeviceOrListsThem) {
    const std::vector<std::string> names{"HDA Intel PCH: ALC892 Analog (hw:0,0)",
                                         "USB Audio CODEC: Audio (hw:1,0)", "pulse", "default",
                                         "Simulated GM tube"};
    const DeviceChoice choice = ChooseDevice(GetParam().text, names);
    EXPECT_EQ(choice.index, GetParam().index) << choice.error;
    if (GetParam().index < 0) {
        EXPECT_NE(choice.error.find(GetParam().saying), std::string::npos) << choice.error;
        EXPECT_NE(choice.error.find("  1: USB Audio CODEC: Audio (hw:1,0)"), std::string::npos);
    }
}

// There are five names, so 5 is the first number out of range. "hw:" is part of both names 0 and
// 1, and such a tie is refused instead of going to the first match.
INSTANTIATE_TEST_SUITE_P(Table, DeviceByName,
                         ::testing::Values(ChoiceCase{"usb", 1, ""}, ChoiceCase{"ALC892", 0, ""},
                                           ChoiceCase{"PULSE", 2, ""}, ChoiceCase{"3", 3, ""},
                                           ChoiceCase{"5", -1, "no input device 5"},
                                           ChoiceCase{"hw:", -1, "more than one"},
                                           ChoiceCase{"bluetooth", -1, "no input device's"}));

// The device a run opens first, the same for both front ends.
TEST(StartDeviceIndex, TheRecordingThenTheChosenDeviceThenTheInstanceNumber) {
    struct Row {
        int32_t recording, chosen, instance, expected;
    };
    // A negative recording or chosen index means there is none, and the next choice is tried; the
    // instance number is the last resort. The row with recording 0 shows that 0 is a real device:
    // a test for nonzero would wrongly give 3.
    for (const Row& r : {Row{-1, -1, 0, 0}, Row{-1, -1, 4, 4}, Row{-1, 2, 4, 2}, Row{5, -1, 4, 5},
                         Row{5, 2, 4, 5}, Row{0, -1, 3, 0}})
        EXPECT_EQ(StartDeviceIndex(r.recording, r.chosen, r.instance), r.expected)
            << r.recording << " " << r.chosen << " " << r.instance;
}

class ExactDeviceName : public ::testing::TestWithParam<ChoiceCase> {};

// A full match, again without regard to case, is taken before partial matches are counted. "mon48"
// is part of four of these names and would otherwise be refused as ambiguous.
TEST_P(ExactDeviceName, WinsOverNamesThatHoldIt) {
    const std::vector<std::string> names{"mon48b",  "pulse",         "mon48",     "Mon48c",
                                         "default", "pulse monitor", "MON48 twin"};
    const DeviceChoice choice = ChooseDevice(GetParam().text, names);
    EXPECT_EQ(choice.index, GetParam().index) << choice.error;
    if (GetParam().index < 0) {
        EXPECT_NE(choice.error.find(GetParam().saying), std::string::npos) << choice.error;
    }
}

// "mon4" is no full name and fits four devices, so it is refused, while "monitor" is found in one
// name only and needs no full match.
INSTANTIATE_TEST_SUITE_P(Table, ExactDeviceName,
                         ::testing::Values(ChoiceCase{"mon48", 2, ""}, ChoiceCase{"MON48", 2, ""},
                                           ChoiceCase{"mon48C", 3, ""}, ChoiceCase{"pulse", 1, ""},
                                           ChoiceCase{"mon4", -1, "more than one"},
                                           ChoiceCase{"monitor", 5, ""},
                                           ChoiceCase{"mon48x", -1, "no input device's"}));

// Both options name a source of sound, so giving the two together is refused. Parsing keeps the
// device text as typed; ChooseDevice does the matching, as it takes the list of names.
TEST(CommandLine, DeviceAndInputTogetherAreAUsageError) {
    EXPECT_EQ(Parse({"--device", "usb", "--input", "a.wav"}).mode, RunMode::UsageError);
    EXPECT_EQ(Parse({"--device", "usb"}).deviceText, "usb");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

struct TwoTubeOptionCase {
    const char* name;
    std::vector<const char*> args;
    const char* error;  // part of the usage error; nullptr: accepted
    // Window and delay are in frames. Refused rows return before these are read, so their zeros
    // mean nothing.
    int32_t window;
    int32_t delayFrames;
};

class TwoTubeOptions : public ::testing::TestWithParam<TwoTubeOptionCase> {};

TEST_P(TwoTubeOptions, GoWithCoincidenceAndKeepTheDelayPastTheWindow) {
    const TwoTubeOptionCase& c = GetParam();
    std::vector<const char*> argv{"vextrion"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine cl = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // A refused row ends here: it needs only the mode and a part of the message.
    if (c.error) {
        EXPECT_EQ(cl.mode, RunMode::UsageError);
        EXPECT_NE(cl.error.find(c.error), std::string::npos) << cl.error;
        return;
    }
    ASSERT_NE(cl.mode, RunMode::UsageError) << cl.error;
    EXPECT_TRUE(cl.coincidence.enabled);
    // The command line gives the delay as a time; it becomes frames only through SettingsOf and
    // DelayFrames.
    const CoincidenceSettings s = SettingsOf(cl.coincidence);
    EXPECT_EQ(s.windowFrames, c.window);
    EXPECT_EQ(DelayFrames(s), c.delayFrames);
}

// At 11025 frames a second a delay of 10.5 ms is 115.76 frames and comes out as 115, the fraction
// dropped. In DelayWithinTheWindow, 10 ms is about 110 frames and is refused although the window
// is only 100, so being just longer than the window is not enough. The options for window and
// thresholds are refused without --coincidence, not ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, TwoTubeOptions,
    ::testing::Values(
        TwoTubeOptionCase{"Defaults", {"--coincidence"}, nullptr, 1, 551},
        TwoTubeOptionCase{
            "Headless", {"--headless", "--coincidence", "--window", "3"}, nullptr, 3, 551},
        TwoTubeOptionCase{"Delay", {"--coincidence", "--delay", "10.5"}, nullptr, 1, 115},
        TwoTubeOptionCase{"WindowAlone", {"--window", "2"}, "go with --coincidence", 0, 0},
        TwoTubeOptionCase{
            "ThresholdAlone", {"--left-threshold", "900"}, "go with --coincidence", 0, 0},
        TwoTubeOptionCase{"DelayWithinTheWindow",
                          {"--coincidence", "--window", "100", "--delay", "10"},
                          "the delayed pulses would meet their own",
                          0,
                          0},
        TwoTubeOptionCase{"WindowTooWide", {"--coincidence", "--window", "2000"}, "--window", 0, 0},
        TwoTubeOptionCase{"NoDelay", {"--coincidence", "--delay", "0"}, "--delay", 0, 0},
        TwoTubeOptionCase{"BadThreshold",
                          {"--coincidence", "--right-threshold", "x"},
                          "--right-threshold",
                          0,
                          0}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(CommandLine, EachTubesThreshold) {
    // Each side keeps its own threshold, and a negative one is allowed here, whereas plain
    // --threshold refuses -5.
    const CommandLine cl =
        Parse({"--coincidence", "--left-threshold", "7000", "--right-threshold", "-3000"});
    ASSERT_EQ(cl.mode, RunMode::Window) << cl.error;
    EXPECT_EQ(cl.coincidence.leftThreshold, 7000);
    EXPECT_EQ(cl.coincidence.rightThreshold, -3000);
    // Two-tube counting stays off unless it is asked for.
    EXPECT_FALSE(Parse({}).coincidence.enabled);
}

}  // namespace
}  // namespace vx
