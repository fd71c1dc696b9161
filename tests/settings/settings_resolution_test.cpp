/*
 * Checks how the settings in force are built up: the defaults first, the settings file over them
 * and the command line on top, with values out of range brought back whichever of the two they
 * came from. A table gives the file text, the overrides and the expected fields of each case, and
 * one parameterised test runs them. Further tests compare the startup values with the default
 * table and show that the high-pass frequency stays out of the file.
 */
#include "settings/settings_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "log/cp932.h"
#include "settings/settings_store.h"

namespace vx {
namespace {

// The fields a row looks at: the ones each layer can set.
struct Resolved {
    int32_t threshold;
    int32_t factor;
    int32_t target;
    PulseShape shape;
    double toneDeadMs;
    double pulseDeadMs;
};

struct PrecedenceCase {
    const char* name;
    const char* file;  // the [SETTING] lines (UTF-8 keys); nullptr: no settings file
    SettingOverrides overrides;
    Resolved expected;
};

// Sets one override and leaves the others unset; an unset field lets the value of the file or the
// defaults show through.
SettingOverrides Threshold(int32_t v) {
    SettingOverrides o;
    o.triggerThreshold = v;
    return o;
}

SettingOverrides Factor(int32_t v) {
    SettingOverrides o;
    o.conversionFactor = v;
    return o;
}

// There is a single dead time override, not one for each shape. It belongs to the shape in force
// after all layers, so the shape has to be settled before the dead time is stored.
SettingOverrides ToneWithDeadTime(double ms) {
    SettingOverrides o;
    o.pulseShape = PulseShape::Tone;
    o.deadTimeMs = ms;
    return o;
}

// Names no shape, so the file or the defaults decide which dead time it replaces.
SettingOverrides DeadTime(double ms) {
    SettingOverrides o;
    o.deadTimeMs = ms;
    return o;
}

constexpr PulseShape kP = PulseShape::Pulse, kT = PulseShape::Tone;

// The expected fields stand in the order of Resolved. Pulse dead times are microseconds in the
// file and milliseconds in the record, so 800 gives 0.8. A factor of 0 or below becomes 1, and a
// dead time of 99999 ms is held at 10000.
const PrecedenceCase kCases[] = {
    {"DefaultsAlone", nullptr, {}, {8000, 150, 100, kP, 30, 0.5}},
    {"AnEmptyFileGivesTheDefaults", "", {}, {8000, 150, 100, kP, 30, 0.5}},
    {"TheFileOverTheDefaults",
     "トリガー閾値=6000\nGM管換算係数=330\n定確度カウント値=33\n",
     {},
     {6000, 330, 33, kP, 30, 0.5}},
    {"TheCommandLineOverTheFile",
     "トリガー閾値=6000\nGM管換算係数=330\n",
     Threshold(7000),
     {7000, 330, 100, kP, 30, 0.5}},
    {"TheCommandLineOverTheDefaults", nullptr, Factor(220), {8000, 220, 100, kP, 30, 0.5}},
    {"ADeadTimeGoesToTheFilesShape",
     "パルス形状=0\nトーン不感時間[msec]=50\n",
     DeadTime(70),
     {8000, 150, 100, kT, 70, 0.5}},
    {"TheCommandLinesShapeTakesItsDeadTime",
     "パルス不感時間[μsec]=800\n",
     ToneWithDeadTime(40),
     {8000, 150, 100, kT, 40, 0.8}},
    {"TheNormaliserHoldsTheFileBack",
     "GM管換算係数=0\nトーン不感時間[msec]=99999\n",
     {},
     {8000, 1, 100, kP, 10000, 0.5}},
    {"TheNormaliserHoldsTheCommandLineBack",
     "GM管換算係数=330\n",
     Factor(-5),
     {8000, 1, 100, kP, 30, 0.5}},
};

class SettingsPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(SettingsPrecedence, DefaultsThenFileThenCommandLine) {
    const PrecedenceCase& c = GetParam();
    IniText ini;
    // The keys are looked up as CP932 bytes, so the UTF-8 text of the table is converted first. An
    // empty text still gives a file with a section header, unlike a null one.
    if (c.file) ini = ParseIni(ToCp932(std::string("[SETTING]\n") + c.file));
    CounterSettings current;
    current.deviceIndex = 3;
    current.graphUnit = GraphUnit::DoseRate;
    current.cpmFullScaleIndex = 2;
    const CounterSettings s = ResolveSettings(current, c.file ? &ini : nullptr, c.overrides);
    const Resolved& e = c.expected;
    EXPECT_EQ(s.triggerThreshold, e.threshold);
    EXPECT_EQ(s.conversionFactor, e.factor);
    EXPECT_EQ(s.fixedCountTarget, e.target);
    EXPECT_EQ(s.pulseShape, e.shape);
    EXPECT_DOUBLE_EQ(s.toneDeadTimeMs, e.toneDeadMs);
    EXPECT_DOUBLE_EQ(s.pulseDeadTimeMs, e.pulseDeadMs);
    // What no layer stores passes through as it was.
    EXPECT_EQ(s.deviceIndex, 3);
    EXPECT_EQ(s.graphUnit, GraphUnit::DoseRate);
    EXPECT_EQ(s.cpmFullScaleIndex, 2);
}

// GoogleTest needs names that are unique and made of letters, digits or underscores, so the names
// in the table have to keep to that.
INSTANTIATE_TEST_SUITE_P(Table, SettingsPrecedence, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsDefaults, OneTableForTheStartupTheFileAndTheDefaultButton) {
    CounterSettings startup;
    ApplyStartupSettings(startup);
    ApplyStartupGraphSettings(startup);
    EXPECT_EQ(startup, kDefaultSettings);
    // A file without a single key reads as the table.
    CounterSettings fromFile = kDefaultSettings;
    // Differs from the table, so the comparison fails if the reading leaves a missing key's field
    // alone instead of setting it.
    fromFile.triggerThreshold = 1;
    ReadSettings(IniText{}, fromFile);
    EXPECT_EQ(fromFile, kDefaultSettings);
}

// The hum filter is the run's alone: the command line gives it, the settings file neither
// gives it nor keeps it.
TEST(SettingsResolution, TheHumFilterIsTheCommandLinesAlone) {
    const IniText file = ParseIni(ToCp932("[SETTING]\nトリガー閾値=6000\n"));
    SettingOverrides given;
    given.highPassHz = 200;
    const CounterSettings filtered = ResolveSettings(CounterSettings{}, &file, given);
    EXPECT_EQ(filtered.highPassHz, 200);
    EXPECT_EQ(filtered.triggerThreshold, 6000);
    const CounterSettings plain = ResolveSettings(CounterSettings{}, &file, {});
    EXPECT_EQ(plain.highPassHz, 0);

    // Both texts start empty and their records differ in the filter alone, so equal texts mean
    // that it was not written.
    IniText withFilter, without;
    WriteSettings(withFilter, filtered, "/data/");
    WriteSettings(without, plain, "/data/");
    EXPECT_EQ(SerializeIni(withFilter), SerializeIni(without));
}

}  // namespace
}  // namespace vx
