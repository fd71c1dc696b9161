// The Setting menu's signal analysis in the window: it listens to the current input while the
// engine counts on, shows the report and the picture, and OK takes the proposal.
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/analysis_dialog.h"
#include "app/control_table.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

class AnalysisDialogs final : public DialogRunner {
  public:
    void Run(QDialog& dialog) override {
        if (auto* ask = dynamic_cast<QInputDialog*>(&dialog)) {
            ask->setIntValue(seconds);
            ask->done(askAnswer);
            return;
        }
        if (dynamic_cast<AnalysisDialog*>(&dialog)) {
            ++reports;
            if (auto* text = dialog.findChild<QPlainTextEdit*>("AnalysisReport"))
                report = text->toPlainText().toStdString();
            if (auto* plot = dialog.findChild<QLabel*>("AnalysisPlot"))
                plotWidth = plot->pixmap().width();
            dialog.done(reportAnswer);
        }
    }
    int seconds = 5;
    int askAnswer = QDialog::Accepted;
    int reportAnswer = QDialog::Accepted;
    int reports = 0;
    int plotWidth = 0;
    std::string report;
};

// Negative clicks over an offset of -700, as a line-level counter often gives them.
CaptureBlock NegativeClicks() {
    CaptureBlock b;
    b.byteCount = kBlockBytes;
    for (int32_t f = 0; f < kBlockBytes / kBlockAlign; ++f) {
        const bool click = f % 367 >= 100 && f % 367 < 102;
        const auto v = static_cast<int16_t>(click ? -18000 : -700 + (f * 7919) % 61 - 30);
        WriteSample(&b.bytes[static_cast<size_t>(f) * kBlockAlign], v);
        WriteSample(&b.bytes[static_cast<size_t>(f) * kBlockAlign + 2], v);
    }
    return b;
}

class SignalAnalysisWindow : public WindowTest {
  protected:
    void Open() {
        ASSERT_EQ(StartUp({}, [this](WindowSetup& s) { s.dialogs = &dialogs; }),
                  StartupResult::Capturing);
        Feed(QuietBlock());
    }
    void Listen(int blocks) {
        window->OnCommand(kIdMenuAnalyze, 0);
        Feed(NegativeClicks(), blocks);
        Spin();
    }
    AnalysisDialogs dialogs;
};

TEST_F(SignalAnalysisWindow, OkTakesTheProposalAndTheControlsFollow) {
    Open();
    const int32_t before = window->meter().state.blocksThisMinute;
    Listen(50);
    ASSERT_EQ(dialogs.reports, 1);
    EXPECT_NE(dialogs.report.find("they go negative"), std::string::npos) << dialogs.report;
    EXPECT_NE(dialogs.report.find("options: --polarity inverted --dc-offset 700"),
              std::string::npos)
        << dialogs.report;
    EXPECT_GT(dialogs.plotWidth, 100);
    const CounterSettings& s = window->meter().settings;
    EXPECT_EQ(s.polarityInverted, 1);
    EXPECT_EQ(s.dcOffset, 700);
    EXPECT_GT(s.triggerThreshold, 1000);
    EXPECT_LT(s.triggerThreshold, 17000);
    EXPECT_EQ(s.pulseShape, PulseShape::Pulse);
    // The engine went on with every block while the analysis listened.
    EXPECT_GE(window->meter().state.blocksThisMinute, before + 50);
    // The settings take effect from the next block stored: every click of the second after it
    // is counted once.
    Feed(NegativeClicks());
    const int64_t counted = window->meter().state.totalCount;
    Feed(NegativeClicks(), 10);
    EXPECT_EQ(window->meter().state.totalCount - counted, 10 * 3) << dialogs.report;
}

TEST_F(SignalAnalysisWindow, CancelKeepsTheSettingsAndTheListenCanBeLeftOut) {
    Open();
    const CounterSettings before = window->meter().settings;
    dialogs.reportAnswer = QDialog::Rejected;
    Listen(50);
    EXPECT_EQ(dialogs.reports, 1);
    EXPECT_EQ(window->meter().settings, before);

    dialogs.askAnswer = QDialog::Rejected;
    Listen(60);
    EXPECT_EQ(dialogs.reports, 1);  // nothing listened to, nothing reported
}

TEST_F(SignalAnalysisWindow, SilenceHasNoProposal) {
    Open();
    const CounterSettings before = window->meter().settings;
    window->OnCommand(kIdMenuAnalyze, 0);
    Feed(QuietBlock(), 50);
    Spin();
    ASSERT_EQ(dialogs.reports, 1);
    EXPECT_NE(dialogs.report.find("No pulses found"), std::string::npos) << dialogs.report;
    EXPECT_EQ(dialogs.report.find("options:"), std::string::npos);
    EXPECT_EQ(window->meter().settings, before);
}

}  // namespace
}  // namespace vx::test
