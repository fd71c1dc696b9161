#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "app/command_line.h"

namespace vx {
namespace {

CommandLine Parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"vextrion"};
    argv.insert(argv.end(), args);
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct InstanceCase {
    const char* text;
    int expected;
};

class InstanceNumber : public ::testing::TestWithParam<InstanceCase> {};

TEST_P(InstanceNumber, ReadLikeADecimalPrefix) {
    EXPECT_EQ(ReadInstanceNumber(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, InstanceNumber,
                         ::testing::Values(InstanceCase{"2", 2}, InstanceCase{"2abc", 2},
                                           InstanceCase{"abc", 0}, InstanceCase{"-1", -1},
                                           InstanceCase{"  +7", 7}, InstanceCase{"", 0},
                                           InstanceCase{"-", 0},
                                           InstanceCase{"4294967297", 1}));  // wraps, no UB

TEST(CommandLine, NoArgumentsIsWindowOnDeviceZero) {
    const auto cl = Parse({});
    EXPECT_EQ(cl.mode, RunMode::Window);
    EXPECT_EQ(cl.instanceNumber, 0);
    EXPECT_FALSE(cl.hasInstanceArgument);
}

TEST(CommandLine, OnlyTheLastNonOptionCounts) {
    const auto cl = Parse({"3", "--input", "a.wav", "-1"});
    EXPECT_EQ(cl.mode, RunMode::Window);
    EXPECT_EQ(cl.instanceNumber, -1);
    EXPECT_TRUE(cl.hasInstanceArgument);
    EXPECT_EQ(cl.inputFile, "a.wav");
}

TEST(CommandLine, HeadlessWithEveryOption) {
    const auto cl = Parse({"--headless", "--input=rec.flac", "--fast", "--data-dir", "/tmp/x",
                           "--minutes", "90", "--start-time", "2012-08-15 10:00:00", "1"});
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

TEST_P(BadCommandLine, IsAUsageErrorWithAMessage) {
    std::vector<const char*> argv{"vextrion"};
    for (const char* a : GetParam()) argv.push_back(a);
    const auto cl = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cl.mode, RunMode::UsageError);
    EXPECT_FALSE(cl.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(std::vector<const char*>{"--bogus"}, std::vector<const char*>{"--input"},
                      std::vector<const char*>{"--input", ""},
                      std::vector<const char*>{"--input="},
                      std::vector<const char*>{"--data-dir"},
                      std::vector<const char*>{"--headless", "--minutes"},
                      std::vector<const char*>{"--headless", "--minutes", "abc"},
                      std::vector<const char*>{"--headless", "--minutes", "0"},
                      std::vector<const char*>{"--headless", "--minutes", "-5"},
                      std::vector<const char*>{"--headless", "--minutes",
                                               "99999999999999999999999"},
                      std::vector<const char*>{"--headless", "--input", "a", "--fast",
                                               "--start-time", "2012-13-01 00:00:00"},
                      std::vector<const char*>{"--headless", "--input", "a", "--fast",
                                               "--start-time", "2013-02-29 00:00:00"},
                      std::vector<const char*>{"--headless", "--input", "a", "--fast",
                                               "--start-time", "yesterday"},
                      std::vector<const char*>{"--headless", "--fast"},
                      std::vector<const char*>{"--fast", "--input", "a"},
                      std::vector<const char*>{"--headless=1"},
                      // Names are spelt out in full, so a new option never makes an old
                      // abbreviation ambiguous.
                      std::vector<const char*>{"--head"}, std::vector<const char*>{"--h"},
                      std::vector<const char*>{"--=3"},
                      std::vector<const char*>{"--lang", "de"},
                      std::vector<const char*>{"--lang", "JA"}, std::vector<const char*>{"--lang"},
                      std::vector<const char*>{"--lang=", "2"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(CommandLine, Language) {
    EXPECT_EQ(Parse({"--lang", "en"}).language, "en");
    EXPECT_EQ(Parse({"--lang=ja", "2"}).language, "ja");
    EXPECT_EQ(Parse({"--lang=ja", "2"}).mode, RunMode::Window);
    EXPECT_EQ(Parse({}).language, "");
}

TEST(CommandLine, ValuesAndInstanceNumbersThatLookLikeOptions) {
    const auto value = Parse({"--data-dir", "-1", "--input", "-h", "--", "-7"});
    ASSERT_EQ(value.mode, RunMode::Window) << value.error;
    EXPECT_EQ(value.dataDir, "-1");
    EXPECT_EQ(value.inputFile, "-h");
    EXPECT_EQ(value.instanceNumber, -7);
    // "--" is passed over: what follows is read as before it.
    EXPECT_EQ(Parse({"--", "--version"}).mode, RunMode::Version);
    EXPECT_EQ(Parse({"-hx"}).mode, RunMode::Window);
}

TEST(CommandLine, UsageNamesEveryOption) {
    const std::string usage = UsageText();
    for (const char* opt : {"--input", "--list-devices", "--data-dir", "--headless", "--fast",
                            "--minutes", "--start-time", "--help", "--version"})
        EXPECT_NE(usage.find(opt), std::string::npos) << opt;
    for (const OptionRow& row : CommandOptions())
        EXPECT_NE(usage.find(std::string("--") + row.name), std::string::npos) << row.name;
}

}  // namespace
}  // namespace vx
