/*
 * Drives the handlers for the Start, ReStart and Stop buttons, the blink timer, window close and
 * the settings controls against a recorded window and a clock moved by hand. Each ControlTest gets
 * its own folder, with the startup names formed and the initial state shown before the test body
 * runs. The tests then check three places that must agree: the measurement state, what the window
 * shows, and the bytes of the log file. Tables cover the counters each button resets, the graph
 * minute after a pause and the typed conversion factor.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "display/trend_plotter.h"
#include "log/time_text.h"
#include "session/measurement_control.h"
#include "support/meter_fixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs and zero bytes of a log as written; a file that cannot be
// opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ControlTest : public test::MeterTest {
  protected:
    // The seed can be the same in every run, so what an earlier run left in the folder is removed
    // first. The name of a parameterised test contains a '/', which makes dir two levels deep;
    // create_directories builds both. The names must be formed before ShowInitialState, which
    // displays them.
    ControlTest() {
        dir = fs::temp_directory_path() /
              ("vx-control-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        meter.names.deviceName = "Line In (USB Audio)";
        FormStartupNames(station, dir.string() + "/");
        ShowInitialState(station);
    }
    // Some tests end while still measuring, with the log open. It is closed before the folder
    // goes, because Windows does not delete a file that is held open this way.
    ~ControlTest() override {
        if (log.IsOpen()) log.Close();
        fs::remove_all(dir);
    }

    fs::path dir;
    LogWriter& log = station.logWriter;
    MeasurementController& controller = station.controller;
};

TEST_F(ControlTest, StartupNamesAndInitialDisplay) {
    EXPECT_EQ(meter.names.logFolder, dir.string() + "/gc20120815");
    EXPECT_TRUE(fs::is_directory(meter.names.logFolder));
    // The device part is "LineIn(U": the blanks of "Line In (USB Audio)" are gone and eight
    // characters are left. The * holds the place of the start time, which Start fills in, as in
    // "gc-LineIn(U-100005".
    EXPECT_EQ(meter.names.logBaseName, "gc-LineIn(U-*");
    EXPECT_EQ(meter.names.settingsFilePath, dir.string() + "/LineIn(U.ini");
    EXPECT_EQ(window.text(Control::TitleFrame), " 2012-08-15 ( Inp.Device : Line In (USB Audio) )");
    EXPECT_EQ(window.text(Control::LogNameLine), " gc-LineIn(U-*.txt");
    EXPECT_EQ(window.text(Control::IntervalLine), " Σ0.000 [sec]");
    EXPECT_EQ(window.text(Control::MinuteCountLine), " Count = 0");
    EXPECT_EQ(window.text(Control::FactorEdit), "150");
    EXPECT_TRUE(window.at(Control::PulseRadio).checked);
    EXPECT_FALSE(window.at(Control::ReStartButton).enabled);
    EXPECT_FALSE(window.at(Control::StopButton).enabled);
    EXPECT_EQ(meter.settings.graphUnit, GraphUnit::DoseRate);
    EXPECT_EQ(meter.settings.cpmFullScaleIndex, 2);
}

TEST_F(ControlTest, StartOpensTheLogAndSetsTheWindow) {
    clock.Advance(5'000);  // 10:00:05
    // A count left from before, so that the 0 expected below shows a reset and not just the
    // initial value.
    meter.state.totalCount = 77;
    OnStartClicked(station);
    EXPECT_TRUE(meter.state.measuring);
    EXPECT_EQ(meter.state.totalCount, 0);
    EXPECT_EQ(meter.names.logBaseName, "gc-LineIn(U-100005");
    EXPECT_EQ(meter.names.logFilePath, dir.string() + "/gc20120815/gc-LineIn(U-100005.txt");
    EXPECT_EQ(window.text(Control::LogLabel), "Saving to :");
    EXPECT_EQ(window.text(Control::LogNameLine), " gc-LineIn(U-100005.txt");
    EXPECT_EQ(window.text(Control::MinuteListPanel), "Now measuring -->\n");
    EXPECT_EQ(window.text(Control::RunListPanel), "Now measuring -->\n");
    EXPECT_EQ(window.text(Control::MinuteHistoryBox), "time       　 μSv/hr\r\n");
    EXPECT_EQ(window.text(Control::IntervalLine), " Σ0.000 [sec] / ( 0 [count] )");
    EXPECT_EQ(TimeText(meter.state.minuteBlockStart, TimeForm::Time), "10:00:05");
    EXPECT_EQ(TimeText(meter.state.runBlockStart, TimeForm::Time), "10:00:05");
    EXPECT_EQ(window.timers.count(kBlinkTimerId), 1u);
    EXPECT_FALSE(window.at(Control::StartButton).enabled);
    EXPECT_TRUE(window.at(Control::ReStartButton).enabled);
    EXPECT_TRUE(window.at(Control::StopButton).enabled);
    EXPECT_EQ(meter.state.runStartTime, clock.NowMs());
    EXPECT_EQ(meter.state.measurementStartTime, clock.NowMs());
    ASSERT_TRUE(log.IsOpen());
    const std::string bytes = ReadFile(meter.names.logFilePath);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the leading bytes.
    EXPECT_EQ(bytes.rfind("Vextrion ( Tessaquin ) by Pellandor\r\n\r\n< 2012-08-15 >\r\n", 0), 0u);
    // A zero byte ends each record, so right after Start the log holds just its three header
    // records.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), 3);
}

TEST_F(ControlTest, StopWritesTheSummaryClosesAndOpensTheViewer) {
    OnStartClicked(station);
    // The tick comes first so that Stop has a greyed label to enable again; without it the check
    // after Stop would prove nothing.
    OnBlinkTimer(station);
    EXPECT_FALSE(window.at(Control::LogLabel).enabled);  // the first tick greys it
    clock.Advance(30'000);
    OnStopClicked(station);
    EXPECT_FALSE(meter.state.measuring);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(window.text(Control::LogLabel), "Saved :");
    EXPECT_TRUE(window.at(Control::LogLabel).enabled);
    EXPECT_EQ(window.timers.count(kBlinkTimerId), 0u);
    EXPECT_TRUE(window.at(Control::StartButton).enabled);
    EXPECT_FALSE(window.at(Control::ReStartButton).enabled);
    EXPECT_FALSE(window.at(Control::StopButton).enabled);
    ASSERT_EQ(window.shellOpened.size(), 1u);
    EXPECT_EQ(window.shellOpened[0], meter.names.logFilePath);
    const std::string bytes = ReadFile(meter.names.logFilePath);
    EXPECT_NE(bytes.find("Stop [CPM]"), std::string::npos);
    EXPECT_EQ(controller.stopTime, clock.NowMs());
}

TEST_F(ControlTest, StopWithoutViewerWhenTheSettingIsOff) {
    meter.settings.openLogAfterStop = 0;
    OnStartClicked(station);
    OnStopClicked(station);
    EXPECT_TRUE(window.shellOpened.empty());
}

TEST_F(ControlTest, ReStartKeepsTheFileAndStartsTheCountsOver) {
    OnStartClicked(station);
    meter.state.runCount = 5;
    meter.state.minuteCount = 9;
    // The log stays open across ReStart, so the Break summary written here and the later Stop
    // summary end up in one file.
    OnReStartClicked(station);
    EXPECT_TRUE(meter.state.measuring);
    EXPECT_EQ(meter.state.runCount, 0);
    EXPECT_EQ(meter.state.minuteCount, 0);
    EXPECT_TRUE(log.IsOpen());
    EXPECT_FALSE(window.at(Control::StartButton).enabled);
    EXPECT_EQ(window.text(Control::FixedCountFrame), " 定確度計測 ave.=    -   μSv/h ");
    OnStopClicked(station);
    const std::string bytes = ReadFile(meter.names.logFilePath);
    EXPECT_NE(bytes.find("Break [CPM]"), std::string::npos);
    EXPECT_NE(bytes.find("Stop [CPM]"), std::string::npos);
}

// Which fields of the measurement state Start and ReStart set back to zero; the rest they keep.
struct ResetCase {
    const char* field;
    // Reading through double lets counts, durations and the scaleOver flag (true becomes 1.0)
    // share one table and one comparison with 0.0.
    double (*get)(const MeasurementState&);
    bool zeroAfterStart;
    bool zeroAfterReStart;
};

// No value here may be 0: a field that is never reset would then look as if it had been. A counter
// added to the table needs a nonzero value here as well.
void SetEveryCounter(MeasurementState& st) {
    st.blocksThisMinute = 7;
    st.minuteCount = 8;
    st.totalCount = 9;
    st.runCount = 10;
    st.pulseInterval = 1.5;
    st.minuteIndex = 3;
    st.runIndex = 4;
    st.minutesTotal = 11;
    st.minuteCountSum = 12;
    st.runsTotal = 13;
    st.runSecondsSum = 14.5;
    st.scaleOver = true;
    st.minuteCounts[0] = 15;
    st.runDurations[0] = 16.5;
}

class ResetField : public ControlTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetField, StartAndReStartSetBackTheirFields) {
    const ResetCase c = GetParam();
    SetEveryCounter(meter.state);
    const double before = c.get(meter.state);
    OnStartClicked(station);
    EXPECT_EQ(c.get(meter.state), c.zeroAfterStart ? 0.0 : before) << "Start";

    // Start has already zeroed most fields, so they are filled again before ReStart. The same
    // values go in, which is why the value saved in before still holds for the fields that are
    // kept.
    SetEveryCounter(meter.state);
    OnReStartClicked(station);
    EXPECT_EQ(c.get(meter.state), c.zeroAfterReStart ? 0.0 : before) << "ReStart";
    OnStopClicked(station);
}

// Expands to two initialisers, the field's name as text and a getter, which fill the first two
// members of ResetCase. The lambda captures nothing, so it converts to the plain function pointer.
#define VX_FIELD(name) \
#name, [](const MeasurementState& st) { return static_cast<double>(st.name); }
// pulseInterval is the one row where the buttons differ: Start leaves its 1.5, ReStart clears it.
// The first entries of minuteCounts and runDurations survive both, although minuteIndex and
// runIndex go back to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ResetField,
    ::testing::Values(
        ResetCase{VX_FIELD(blocksThisMinute), true, true},
        ResetCase{VX_FIELD(minuteCount), true, true}, ResetCase{VX_FIELD(runCount), true, true},
        ResetCase{VX_FIELD(totalCount), true, true},  // ReStart: by its summary
        ResetCase{VX_FIELD(pulseInterval), false, true},
        ResetCase{VX_FIELD(minuteIndex), true, true}, ResetCase{VX_FIELD(runIndex), true, true},
        ResetCase{VX_FIELD(minutesTotal), true, true},
        ResetCase{VX_FIELD(minuteCountSum), true, true}, ResetCase{VX_FIELD(runsTotal), true, true},
        ResetCase{VX_FIELD(runSecondsSum), true, true}, ResetCase{VX_FIELD(scaleOver), true, true},
        ResetCase{VX_FIELD(minuteCounts[0]), false, false},
        ResetCase{VX_FIELD(runDurations[0]), false, false}),
    [](const ::testing::TestParamInfo<ResetCase>& each) {
        std::string name = each.param.field;
        // GoogleTest takes only letters, digits and underscores in these names, so
        // "minuteCounts[0]" becomes "minuteCounts0".
        std::erase_if(name, [](char ch) { return ch == '[' || ch == ']'; });
        return name;
    });
#undef VX_FIELD

TEST_F(ControlTest, SecondStartInTheSameSecondEmptiesTheFirstFile) {
    OnStartClicked(station);
    OnStopClicked(station);
    const std::string first = meter.names.logFilePath;
    const auto firstSize = fs::file_size(first);
    // The clock has not moved, so the file name, which is exact to the second, comes out the same.
    // The header and Stop summary of the first measurement give way to a header alone, hence the
    // smaller size.
    OnStartClicked(station);
    EXPECT_EQ(meter.names.logFilePath, first);
    EXPECT_LT(fs::file_size(first), firstSize);  // only the new header
    OnStopClicked(station);
}

TEST_F(ControlTest, LogThatCannotBeCreatedIsToldAndTheMeasurementRunsOn) {
    fs::remove_all(meter.names.logFolder);
    fs::create_directories(dir);
    // A plain file now has the folder's name, so no log can be created beneath it. The real folder
    // has to be removed first, or this stream could not create the file.
    std::ofstream(meter.names.logFolder) << "a file where the folder should be";
    OnStartClicked(station);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "データ保管用ファイルを準備できません (400)");
    EXPECT_EQ(window.messages[0].caption, "");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(window.status[StatusField::LogWrite].empty());
    EXPECT_TRUE(meter.state.measuring);
    // Unlike after a Start that opens its log, Start stays enabled here next to ReStart and Stop.
    // The label also still says "Saving to :" and turns to "Not saved :" only at Stop.
    EXPECT_TRUE(window.at(Control::StartButton).enabled);
    EXPECT_TRUE(window.at(Control::ReStartButton).enabled);
    EXPECT_TRUE(window.at(Control::StopButton).enabled);
    EXPECT_EQ(window.text(Control::LogLabel), "Saving to :");
    EXPECT_EQ(meter.state.measurementStartTime, clock.NowMs());
    OnStopClicked(station);
    EXPECT_EQ(window.text(Control::LogLabel), "Not saved :");
}

TEST_F(ControlTest, CloseDuringMeasurementSummarisesAndCloses) {
    OnStartClicked(station);
    SummariseOnClose(station);
    EXPECT_FALSE(log.IsOpen());
    // Closing writes the same Stop summary as the Stop button but opens no viewer, even with
    // openLogAfterStop left as it was.
    EXPECT_TRUE(window.shellOpened.empty());
    EXPECT_NE(ReadFile(meter.names.logFilePath).find("Stop [CPM]"), std::string::npos);
}

struct GapCase {
    int graphMinute;
    uint32_t pauseMs;
    int expected;
};

class GraphGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(GraphGap, WholeMinutesOfThePauseAreAdded) {
    const auto c = GetParam();
    EXPECT_EQ(GraphMinuteAfterPause(c.graphMinute, c.pauseMs), c.expected);
}

// Only whole minutes count: 30 min 59 s moves 100 to 130, and 59,999 ms moves nothing. A graph
// still at minute 0 stays there even after an hour. 1400 + 40 reaches 1440, the last place, while
// 1441 goes to 0. The last pause is above the signed 32-bit range and makes 40,265 minutes; it
// must not turn negative, and it gives 0 rather than the remainder of a wrap.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphGap,
    ::testing::Values(GapCase{100, (30 * 60 + 59) * 1000, 130}, GapCase{0, 3'600'000, 0},
                      GapCase{1400, 40 * 60'000, 1440}, GapCase{1400, 41 * 60'000, 0},
                      GapCase{100, 59'999, 100},
                      GapCase{100, 0x90000000u, 0}));  // 28 days: forward, off the graph

TEST_F(ControlTest, StartAddsTheGapSinceTheLastStop) {
    station.plotter.positions().graphMinute = 100;
    // Set by hand in place of an earlier Stop, which would record the same clock reading. Start
    // must then move the last x of both traces along with graphMinute, so all three are 130.
    controller.stopTime = clock.NowMs();
    clock.Advance((30 * 60 + 59) * 1000);
    OnStartClicked(station);
    EXPECT_EQ(station.plotter.positions().graphMinute, 130);
    EXPECT_EQ(station.plotter.positions().minuteTraceLastX, 130);
    EXPECT_EQ(station.plotter.positions().fixedTraceLastX, 130);
}

struct FactorCase {
    const char* text;
    int32_t expected;
};

class FactorText : public ControlTest, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(FactorText, ReadsAtMostNineCharactersAndNeverBelowOne) {
    window.SetText(Control::FactorEdit, GetParam().text);
    OnFactorTyped(meter, window.text(Control::FactorEdit));
    EXPECT_EQ(meter.settings.conversionFactor, GetParam().expected);
    EXPECT_EQ(window.text(Control::FactorEdit), GetParam().text);  // the edit is left alone
}

// Text without a leading number, zero and negative values all end at 1. Nine digits are at most
// 999,999,999, which fits in int32_t, whereas ten could exceed its 2,147,483,647; so the 13 digits
// are cut to 123456789.
INSTANTIATE_TEST_SUITE_P(Table, FactorText,
                         ::testing::Values(FactorCase{"150", 150}, FactorCase{"0", 1},
                                           FactorCase{"", 1}, FactorCase{"abc", 1},
                                           FactorCase{"-20", 1}, FactorCase{"12ab", 12},
                                           FactorCase{" 42", 42},
                                           FactorCase{"1234567890123", 123456789}));

TEST_F(ControlTest, TargetFollowsTheListIndex) {
    // Shifted by one to make room for index -1, no selection, which gives 100 just as index 3
    // does. Index 0 is therefore expected[1], a target of 10.
    const int32_t expected[] = {100, 10, 20, 50, 100, 200, 500, 1000};
    for (int index = -1; index <= 6; ++index) {
        window.SetSelection(Control::TargetCountCombo, index);
        OnTargetCountChanged(meter);
        EXPECT_EQ(meter.settings.fixedCountTarget, expected[index + 1]) << index;
    }
}

TEST_F(ControlTest, PulseShapeRadios) {
    // Pulse is the radio checked at startup, so Tone is clicked first; the click on Pulse then has
    // a change to make.
    OnPulseShapeClicked(meter, Control::ToneRadio);
    EXPECT_EQ(meter.settings.pulseShape, PulseShape::Tone);
    OnPulseShapeClicked(meter, Control::PulseRadio);
    EXPECT_EQ(meter.settings.pulseShape, PulseShape::Pulse);
}

TEST_F(ControlTest, BlinkAlternatesFromGreyed) {
    OnStartClicked(station);
    for (int tick = 0; tick < 4; ++tick) {
        OnBlinkTimer(station);
        // Ticks 0 and 2 grey the label, ticks 1 and 3 enable it again.
        EXPECT_EQ(window.at(Control::LogLabel).enabled, tick % 2 == 1) << tick;
    }
    OnStopClicked(station);
}

}  // namespace
}  // namespace vx
