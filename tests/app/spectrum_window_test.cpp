// The Spectrum window on the modelled probe: what it draws as the spectrum grows, processing
// that goes on while the GUI thread is busy, the cursor, calibration from picked peaks, the
// region of interest and the background; and the File menu's command beside a running meter.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/control_table.h"
#include "app/curve_plot.h"
#include "app/spectrum_plot.h"
#include "app/spectrum_window.h"
#include "headless/probe_recording.h"
#include "spectrum/probe_model.h"
#include "spectrum/spectrum_file.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr double kCps = 400;
constexpr double kSpeed = 40;  // seconds of sound per second

// The modelled probe, made as it is read, at `speed` times real time.
class ProbeSource final : public SampleSource {
  public:
    explicit ProbeSource(ProbeModel model) : model_(model), stream_(model) {
        stream_.KeepPulses(false);
    }
    int32_t SampleRate() const override { return model_.sampleRate; }
    std::string Name() const override { return "modelled probe"; }
    size_t Read(std::span<float> out) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(out.size()) /
                                                                  model_.sampleRate / kSpeed));
        stream_.Fill(out);
        return out.size();
    }
    bool Ended() const override { return false; }

  private:
    ProbeModel model_;
    ProbeStream stream_;
};

ProbeModel Model() {
    ProbeModel m;
    m.countRate = kCps;
    return m;
}

// Waits (the event loop running) until the window shows `seconds` of spectrum. The deadline is
// only for a hang: two busy cores make a second of this sound take several.
bool WaitForSeconds(SpectrumWindow& w, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (std::chrono::steady_clock::now() < deadline) {
        QTest::qWait(50);
        w.Refresh();
        if (w.view().stage == PulseStage::Measuring && w.view().realSeconds >= seconds) return true;
    }
    return false;
}

// A pointer move handed to `w` at once. QTest::mouseMove without a button only sets the cursor's
// position, which moves nothing when the cursor is there already (a repeated test) and reaches
// the widget only through the window system's queue.
void MovePointer(QWidget& w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
}

int CountPixels(const QImage& image, const QRect& area, QColor colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

class SpectrumWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<SpectrumWindow>(std::make_unique<ProbeSource>(Model()),
                                                  PulseSettings{});
        window->show();
        ASSERT_TRUE(WaitForSeconds(*window, 25)) << window->InfoText().toStdString();
    }
    std::unique_ptr<SpectrumWindow> window;
};

TEST_F(SpectrumWindowTest, DrawsTheSpectrumItsShapeAndItsRateTrend) {
    const SpectrumView& v = window->view();
    const SpectrumPicture& p = window->plot().picture();
    double sum = 0;
    for (double c : p.counts) sum += c;
    EXPECT_EQ(sum, static_cast<double>(v.tally.accepted));
    // Cs-137, K-40 and Tl-208 stand out.
    EXPECT_GE(p.peaks.size(), 3u);
    // The mean shape, its peak 1 at its own time 0, from before the peak to well after.
    const auto& shape = window->shapePlot().points();
    ASSERT_GT(shape.size(), 10u);
    const auto top = std::max_element(shape.begin(), shape.end(),
                                      [](QPointF a, QPointF b) { return a.y() < b.y(); });
    EXPECT_NEAR(top->y(), 1.0, 1e-9);
    EXPECT_NEAR(top->x(), 0.0, 25.0);  // microseconds
    EXPECT_LT(shape.front().x(), 0.0);
    EXPECT_GT(shape.back().x(), 50.0);
    // A point per 10 s of sound, each the probe's rate.
    const auto& trend = window->trendPlot().points();
    ASSERT_GE(trend.size(), 2u);
    for (const QPointF& t : trend) EXPECT_NEAR(t.y(), kCps, 0.1 * kCps) << t.x();
    // The last pulse as it came: 1 ms of sound around its peak, the peak where the sound is
    // highest.
    const auto& pulse = window->pulsePlot().points();
    ASSERT_GT(pulse.size(), 40u);
    EXPECT_NEAR(pulse.back().x() - pulse.front().x(), 1000.0, 50.0);
    EXPECT_TRUE(window->pulsePlot().title().startsWith("Last pulse: "));
    // Its peak at 0 stands over the sound before it by at least the lower level (another pulse
    // may follow within the millisecond).
    double atPeak = -1, before = 1;
    for (const QPointF& q : pulse) {
        if (std::fabs(q.x()) <= 25) atPeak = std::max(atPeak, q.y());
        if (q.x() < -60) before = std::min(before, q.y());
    }
    EXPECT_GE(atPeak - before, PulseSettings{}.lowerLevel);
    // On screen: the counts' trace inside the plot, and the info beside it.
    const QImage shot = window->grab().toImage();
    const QRect area = window->plot().plotArea().translated(window->plot().pos());
    EXPECT_GT(CountPixels(shot, area, QColor(20, 70, 160)), 500);
    shot.save(QString::fromStdString(std::string(::testing::TempDir()) + "spectrum_window.png"));
    EXPECT_TRUE(window->InfoText().contains("measuring")) << window->InfoText().toStdString();
    EXPECT_TRUE(window->InfoText().contains("peak ch")) << window->InfoText().toStdString();
}

TEST_F(SpectrumWindowTest, TheProcessingGoesOnWhileTheGuiThreadIsBusy) {
    const int64_t before = window->worker().View().samplesSeen;
    // No event is handled meanwhile: the window's timer cannot run the processing. Seconds of
    // sound are processed all the same (how soon is the machine's: a loaded one takes longer).
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    int64_t after = before;
    while (after - before <= 2 * 48000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        after = window->worker().View().samplesSeen;
    }
    EXPECT_GT(after - before, 2 * 48000);
}

TEST_F(SpectrumWindowTest, PickedPeaksCalibrateItAndTheCursorReadsEnergies) {
    SpectrumPlot& plot = window->plot();
    std::vector<Peak> peaks = plot.picture().peaks;
    ASSERT_GE(peaks.size(), 3u);
    std::sort(peaks.begin(), peaks.end(),
              [](const Peak& a, const Peak& b) { return a.area > b.area; });
    peaks.resize(3);
    std::sort(peaks.begin(), peaks.end(),
              [](const Peak& a, const Peak& b) { return a.centroid < b.centroid; });
    const Peak cs = peaks[0], k = peaks[1], tl = peaks[2];
    // A click near a peak picks its centroid; its energy typed, or chosen from the lines.
    struct Step {
        Peak peak;
        const char* line;  // null: typed
        double keV;
    };
    for (const Step& s : {Step{cs, nullptr, 661.7}, Step{tl, "Tl-208", 2614.5}}) {
        const int x = static_cast<int>(plot.ColumnOf(s.peak.centroid + 2));
        QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(x, plot.plotArea().center().y()));
        ASSERT_TRUE(window->picked());
        EXPECT_DOUBLE_EQ(*window->picked(), s.peak.centroid);
        window->runDialog = [&](QDialog& d) {
            if (s.line) {
                auto* lines = d.findChild<QComboBox*>("KnownLine");
                lines->setCurrentIndex(lines->findText(s.line, Qt::MatchStartsWith));
            } else {
                d.findChild<QDoubleSpinBox*>("Energy")->setValue(s.keV);
            }
            d.accept();
        };
        window->findChild<QPushButton*>("Calibrate")->click();
    }
    ASSERT_TRUE(window->calibration().Calibrated());
    ASSERT_EQ(window->calibration().points.size(), 2u);
    EXPECT_DOUBLE_EQ(window->calibration().points[1].energyKeV, 2614.5);
    // The third peak, between them, is potassium's.
    EXPECT_NEAR(EnergyAt(window->calibration(), k.centroid), 1460.8, 0.01 * 1460.8);
    const int kx = static_cast<int>(plot.ColumnOf(k.centroid));
    MovePointer(plot, QPoint(kx, plot.plotArea().center().y()));
    EXPECT_TRUE(plot.readout().startsWith("ch ")) << plot.readout().toStdString();
    EXPECT_TRUE(plot.readout().contains(" keV")) << plot.readout().toStdString();
    window->Refresh();
    EXPECT_TRUE(window->InfoText().contains("K-40")) << window->InfoText().toStdString();
    window->findChild<QPushButton*>("Log")->click();
    EXPECT_TRUE(plot.picture().logarithmic);
    // Zoom keeps the channel under the pointer where it was.
    const double under = plot.ChannelAt(kx);
    plot.ZoomAt(kx, 0.25);
    EXPECT_NEAR(plot.ChannelAt(kx), under, 4.0);
    EXPECT_LT(plot.lastChannel() - plot.firstChannel(), 1100);
}

TEST_F(SpectrumWindowTest, ARegionOfInterestCountsNetOfABackground) {
    SpectrumPlot& plot = window->plot();
    const int y = plot.plotArea().center().y();
    const int x0 = static_cast<int>(plot.ColumnOf(700)), x1 = static_cast<int>(plot.ColumnOf(960));
    QTest::mousePress(&plot, Qt::RightButton, {}, QPoint(x0, y));
    QTest::mouseRelease(&plot, Qt::RightButton, {}, QPoint(x1, y));
    ASSERT_TRUE(plot.picture().roi);
    EXPECT_NEAR(plot.picture().roi->first, 700, 8);
    EXPECT_NEAR(plot.picture().roi->second, 960, 8);
    EXPECT_TRUE(window->InfoText().contains("ROI ch")) << window->InfoText().toStdString();
    EXPECT_FALSE(window->InfoText().contains(" net")) << window->InfoText().toStdString();
    // Its own spectrum saved, then read back as the background: drawn, and the ROI net of it.
    TempFolder folder;
    const std::string path = folder.Slash() + "room.n42";
    std::string error;
    ASSERT_TRUE(window->Save(path, &error)) << error;
    SpectrumRecord saved;
    ASSERT_TRUE(ReadSpectrumFile(path, &saved, &error)) << error;
    EXPECT_GT(saved.foreground.Total(), 1000u);
    ASSERT_TRUE(window->LoadBackground(path, &error)) << error;
    EXPECT_EQ(plot.picture().background.size(), plot.picture().counts.size());
    EXPECT_TRUE(window->InfoText().contains(" net")) << window->InfoText().toStdString();
    EXPECT_FALSE(window->LoadBackground(folder.Slash() + "none.n42", &error));
    EXPECT_NE(error.find("none.n42"), std::string::npos);
}

// Beside a meter: the File menu opens the Spectrum window on the run's recording, at its own
// rate, on a thread of its own.
TEST_F(WindowTest, TheFileMenuOpensTheSpectrumWindowBesideTheMeter) {
    const std::string wav = folder.Slash() + "probe.wav";
    ASSERT_TRUE(WriteProbeRecording(wav, Model(), 2));
    ASSERT_EQ(StartUp({"--input", wav}), StartupResult::Capturing);
    QAction* spectrum = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
        if (a->property("commandId").toInt() == kIdMenuSpectrum) spectrum = a;
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->text(), "Spectrum...");
    spectrum->trigger();
    ASSERT_NE(window->spectrum(), nullptr)
        << (messages.shown.empty() ? "" : messages.shown[0].text);
    EXPECT_TRUE(window->spectrum()->isVisible());
    EXPECT_EQ(window->spectrum()->worker().SampleRate(), 48000);
    EXPECT_EQ(window->spectrum()->worker().SourceName(), wav);
    // The meter still counts its own blocks.
    const uint64_t blocks = BlocksDelivered();
    Feed(ClickBlock(2), 10);
    EXPECT_EQ(BlocksDelivered(), blocks + 10);
}

// `vextrion --spectrum` without --headless: the window program shows the Spectrum window alone,
// or ends at once with the reason when its input or shape cannot be used.
TEST(SpectrumWindowProgram, OpensOnARecordingOrEndsWithTheReason) {
    TempFolder folder;
    const QString wav = QString::fromStdString(folder.Slash() + "probe.wav");
    {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(wav.toUtf8().constData(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> second(48000, 0.0f);
        sf_write_float(f, second.data(), static_cast<sf_count_t>(second.size()));
        sf_close(f);
    }
    const QString none = QString::fromStdString(folder.Slash() + "none.wav");
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case kCases[] = {
        {{"--spectrum", "--input", none}, "none.wav"},
        {{"--spectrum", "--input", wav, "--spectrum-shape", wav}, "--spectrum-shape"},
        {{"--spectrum", "--input", wav, "--probe-channel", "3"}, "not a channel 3"},
    };
    for (const Case& c : kCases) {
        QProcess run;
        run.start(QStringLiteral(VX_WINDOW_PROGRAM), c.args);
        ASSERT_TRUE(run.waitForFinished(20000)) << c.says;
        EXPECT_EQ(run.exitCode(), 1) << c.says;
        EXPECT_TRUE(run.readAllStandardError().contains(c.says)) << c.says;
    }
    QProcess shown;
    shown.start(QStringLiteral(VX_WINDOW_PROGRAM), {"--spectrum", "--input", wav});
    ASSERT_TRUE(shown.waitForStarted(20000));
    EXPECT_FALSE(shown.waitForFinished(2000)) << shown.readAllStandardError().toStdString();
    shown.terminate();
    EXPECT_TRUE(shown.waitForFinished(20000));
}

}  // namespace
}  // namespace vx::test
