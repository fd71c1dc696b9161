// The startup sequence, its failures F1 and F3, and where the window's files go.
#include <QLabel>
#include <filesystem>
#include <future>

#include "capture/capture_device.h"
#include "display/graph_bitmaps.h"
#include "display/trend_graph.h"
#include "log/cp932.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

TEST_F(WindowTest, StartupWithTheDeviceOpenShowsTheInitialState) {
    ASSERT_EQ(StartUp(), StartupResult::Capturing);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(device->openIndex, 0);
    EXPECT_EQ(Text(Control::TitleFrame), " 2012-08-15 ( Inp.Device : Line In (USB Audio) )");
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 0");
    EXPECT_EQ(Text(Control::IntervalLine), " Σ0.000 [sec]");
    EXPECT_EQ(Text(Control::LogLabel), "Log File :");
    EXPECT_EQ(Text(Control::LogNameLine), " gc-LineIn(U-*.txt");
    EXPECT_EQ(Text(Control::FactorEdit), "150");
    EXPECT_TRUE(window->ops().IsChecked(Control::PulseRadio));
    EXPECT_FALSE(window->ops().IsChecked(Control::ToneRadio));
    EXPECT_TRUE(Enabled(Control::StartButton));
    EXPECT_FALSE(Enabled(Control::ReStartButton));
    EXPECT_FALSE(Enabled(Control::StopButton));
    EXPECT_EQ(window->meter().settings.graphUnit, GraphUnit::DoseRate);
    EXPECT_EQ(window->meter().settings.doseFullScaleIndex, 1);
    EXPECT_TRUE(messages.shown.empty());
    // Today's log folder exists beside the program; nothing is created under the placeholder.
    EXPECT_TRUE(fs::is_directory(folder.File("gc20120815")));
    EXPECT_TRUE(fs::is_empty(folder.File("gc20120815")));
    EXPECT_EQ(window->meter().names.settingsFilePath, folder.File("LineIn(U.ini"));
    EXPECT_NE(window->statusLine().text().indexOf("Line In (USB Audio)"), -1);
}

TEST_F(WindowTest, TheTrendGraphTakesTheImagesDrawnBeforeTheStartup) {
    // Drawn on another thread while Qt starts: the startup takes those, marked here, and draws
    // none of its own.
    std::promise<GraphBitmaps> drawn;
    GraphBitmaps bitmaps = MakeGraphBitmaps();
    bitmaps.unitLabel.data()[0] ^= 0xFFFFFFu;
    const uint32_t marked = bitmaps.unitLabel.data()[0];
    drawn.set_value(std::move(bitmaps));
    ASSERT_EQ(StartUp({}, [&](WindowSetup& setup) { setup.graphBitmaps = drawn.get_future(); }),
              StartupResult::Capturing);
    EXPECT_EQ(window->trend().bitmaps().unitLabel.data()[0], marked);
    EXPECT_NE(MakeGraphBitmaps().unitLabel.data()[0], marked);
}

TEST_F(WindowTest, BlocksAreCountedWithoutAMeasurementThroughTheDeviceNotifier) {
    ASSERT_EQ(StartUp(), StartupResult::Capturing);
    // The detector scans the middle of the last three blocks: a block's clicks count with the
    // next block.
    device->Push(ClickBlock(3));
    device->Push(QuietBlock());
    // The device wakes the window through its descriptor, as a sound card would.
    for (int i = 0; i < 100 && device->delivered < 2; ++i) Spin(5);
    EXPECT_EQ(device->delivered, 2u);
    EXPECT_EQ(Text(Control::MinuteCountLine), " Count = 3");
    EXPECT_FALSE(window->meter().state.measuring);
}

TEST_F(WindowTest, F1NoInputDeviceEndsTheProgramWithoutItsWindow) {
    Make({}, [](WindowSetup& s) { static_cast<ScriptedDevice&>(*s.input).names.clear(); });
    EXPECT_EQ(window->Startup(), StartupResult::Closed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No input devices !");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    EXPECT_FALSE(messages.shown[0].owned);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->closed());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_EQ(device->opens, 0);
    // Nothing is saved and no log folder is made.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(WindowTest, F1WhenTheRealDeviceLayerHidesItsSimulator) {
    // No sound card is listed and the simulator is hidden: the device layer has nothing.
    Make({}, [](WindowSetup& s) {
        CaptureOptions options;
        options.listSoundCards = false;
        options.hideSimulator = true;
        s.input = MakeCaptureInput("", options);
    });
    EXPECT_EQ(window->Startup(), StartupResult::Closed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No input devices !");
}

TEST_F(WindowTest, F3DeviceThatFailsToOpenLeavesAUsableWindowWithoutCapture) {
    Make({}, [](WindowSetup& s) { static_cast<ScriptedDevice&>(*s.input).failOpen = true; });
    EXPECT_EQ(window->Startup(), StartupResult::WithoutCapture);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Fail to open Wave In device. (400)");
    EXPECT_EQ(messages.shown[0].caption, "");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(messages.shown[0].owned);
    EXPECT_TRUE(messages.shown[0].windowVisible);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->closed());
    // Step 21 did not happen: creation texts, an empty log name, all three buttons usable.
    EXPECT_EQ(Text(Control::MinuteCountLine), "  -");
    EXPECT_EQ(Text(Control::IntervalLine), "  -");
    EXPECT_EQ(Text(Control::LogNameLine), "");
    EXPECT_TRUE(Enabled(Control::StartButton));
    EXPECT_TRUE(Enabled(Control::ReStartButton));
    EXPECT_TRUE(Enabled(Control::StopButton));
    EXPECT_EQ(window->meter().settings.graphUnit, GraphUnit::Cpm);
    EXPECT_EQ(window->meter().settings.plotMinuteTrace, 0);
    EXPECT_NE(window->statusLine().text().indexOf("refused by the test"), -1);
}

TEST_F(WindowTest, F3StopBeforeAnyStartFindsNoLogAndOpensNothing) {
    Make({}, [](WindowSetup& s) { static_cast<ScriptedDevice&>(*s.input).failOpen = true; });
    ASSERT_EQ(window->Startup(), StartupResult::WithoutCapture);
    Click(Control::StopButton);
    EXPECT_FALSE(window->meter().state.measuring);
    EXPECT_TRUE(viewer.opened.empty());
    EXPECT_FALSE(window->log().IsOpen());
    EXPECT_FALSE(Enabled(Control::StopButton));
}

TEST_F(WindowTest, F3ReStartBeforeAnyStartMeasuresWithoutALog) {
    Make({}, [](WindowSetup& s) { static_cast<ScriptedDevice&>(*s.input).failOpen = true; });
    ASSERT_EQ(window->Startup(), StartupResult::WithoutCapture);
    Click(Control::ReStartButton);
    EXPECT_TRUE(window->meter().state.measuring);
    EXPECT_FALSE(window->log().IsOpen());
    EXPECT_TRUE(Enabled(Control::StartButton));
    EXPECT_EQ(messages.shown.size(), 1u);  // the F3 box only
}

struct InstanceCase {
    std::vector<std::string> args;
    int32_t device;
    std::string deviceName;
    int position;
};

class InstanceArgumentTest : public WindowTest,
                             public ::testing::WithParamInterface<InstanceCase> {};

INSTANTIATE_TEST_SUITE_P(
    LastArgument, InstanceArgumentTest,
    // "2abc", "abc" and two numbers are usage errors (tests/cli, tests/headless).
    ::testing::Values(InstanceCase{{}, 0, "Mic A", 0}, InstanceCase{{"2"}, 2, "Line C", 60},
                      InstanceCase{{"+2"}, 2, "Line C", 60}, InstanceCase{{" 1"}, 1, "Mic B", 30},
                      InstanceCase{{"-1"}, -1, "", -30}, InstanceCase{{"7"}, 7, "", 210},
                      // Beyond the X11 coordinate range the window is held at its edge.
                      InstanceCase{{"99999999"}, 99999999, "", 30000}));

TEST_P(InstanceArgumentTest, ChoosesTheDeviceAndNamesTheSettingsFileAfterIt) {
    const InstanceCase& c = GetParam();
    Make(c.args, [](WindowSetup& s) {
        static_cast<ScriptedDevice&>(*s.input).names = {"Mic A", "Mic B", "Line C"};
    });
    const StartupResult result = window->Startup();
    EXPECT_EQ(window->pos(), QPoint(c.position, c.position));
    EXPECT_EQ(window->meter().settings.deviceIndex, c.device);
    EXPECT_EQ(window->meter().names.deviceName, c.deviceName);
    if (c.deviceName.empty()) {
        // A number that names no device: an empty tag, and the open fails (F3).
        EXPECT_EQ(result, StartupResult::WithoutCapture);
        EXPECT_EQ(window->meter().names.settingsFilePath, folder.Slash() + ".ini");
    } else {
        EXPECT_EQ(result, StartupResult::Capturing);
        EXPECT_EQ(device->openIndex, c.device);
    }
}

TEST_F(WindowTest, DataFolderHoldsTheLogFolderAndTheSettingsFile) {
    TempFolder data;
    StartUp({}, [&](WindowSetup& s) { s.dataFolder = data.Slash(); });
    EXPECT_TRUE(fs::is_directory(data.File("gc20120815")));
    EXPECT_FALSE(fs::exists(folder.File("gc20120815")));
    window->close();
    EXPECT_TRUE(fs::exists(data.File("LineIn(U.ini")));
    EXPECT_FALSE(fs::exists(folder.File("LineIn(U.ini")));
}

TEST_F(WindowTest, SettingsFromTheDevicesFileReachTheControls) {
    const std::string ini = "[SETTING]\r\nGM管換算係数=330\r\n";
    {
        std::ofstream out(folder.File("LineIn(U.ini"), std::ios::binary);
        out << ToCp932(ini);
    }
    StartUp();
    EXPECT_EQ(window->meter().settings.conversionFactor, 330);
    EXPECT_EQ(Text(Control::FactorEdit), "330");
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

TEST_F(WindowTest, SettingOptionsOverTheFileReachTheControlsAndTheSave) {
    {
        std::ofstream out(folder.File("LineIn(U.ini"), std::ios::binary);
        out << ToCp932("[SETTING]\r\nGM管換算係数=330\r\nトリガー閾値=7000\r\n");
    }
    StartUp({"--factor", "220", "--shape", "tone", "--dead-time", "60", "--target", "500"});
    const CounterSettings& s = window->meter().settings;
    EXPECT_EQ(s.conversionFactor, 220);
    EXPECT_EQ(s.triggerThreshold, 7000);  // the file's, not given anew
    EXPECT_EQ(s.toneDeadTimeMs, 60.0);
    EXPECT_EQ(Text(Control::FactorEdit), "220");
    EXPECT_EQ(s.pulseShape, PulseShape::Tone);
    window->close();
    const std::string saved = FromCp932(ReadWholeFile(folder.File("LineIn(U.ini")));
    for (const char* line : {"GM管換算係数=220", "パルス形状=0", "トーン不感時間[msec]=60",
                             "定確度カウント値=500", "トリガー閾値=7000"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

struct NoInputCase {
    const char* name;
    bool failOpen;        // the device is listed but does not open
    int32_t deviceIndex;  // a number that names no device
};

class StartWithoutInput : public WindowTest, public ::testing::WithParamInterface<NoInputCase> {};

// Start with no device open measured nothing under a name without a device (gc--HHMMSS.txt):
// it is refused, and the user is told why and what to do.
TEST_P(StartWithoutInput, IsRefusedWithTheReasonAndMakesNoFile) {
    const NoInputCase& c = GetParam();
    Make({}, [&c](WindowSetup& s) {
        static_cast<ScriptedDevice&>(*s.input).failOpen = c.failOpen;
        s.deviceIndex = c.deviceIndex;
    });
    ASSERT_EQ(window->Startup(), StartupResult::WithoutCapture);
    messages.shown.clear();
    Click(Control::StartButton);
    EXPECT_FALSE(window->meter().state.measuring);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kNoInputForStartText);
    EXPECT_TRUE(messages.shown[0].owned);
    EXPECT_NE(window->statusLine().text().indexOf(QString::fromUtf8(kNoInputForStartStatus)), -1)
        << window->statusLine().text().toStdString();
    EXPECT_TRUE(Enabled(Control::StartButton));
    for (const auto& entry : fs::recursive_directory_iterator(folder.Slash()))
        EXPECT_NE(entry.path().extension(), ".txt") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Table, StartWithoutInput,
                         ::testing::Values(NoInputCase{"ADeviceThatDidNotOpen", true, -1},
                                           NoInputCase{"ANumberThatNamesNoDevice", false, 7}),
                         [](const ::testing::TestParamInfo<NoInputCase>& each) {
                             return std::string(each.param.name);
                         });

}  // namespace
}  // namespace vx::test
