// The Setting menu's signal analysis: listens to the current input for a while (the engine
// counts on meanwhile), then shows the report and takes its proposal on OK.
#include <QInputDialog>
#include <QMetaObject>

#include "analysis/hum_filter_proposal.h"
#include "analysis/signal_analysis.h"
#include "app/analysis_dialog.h"
#include "app/main_window.h"
#include "settings/dialog/ui_text.h"
#include "settings/sync_controls.h"

namespace vx {

namespace {

constexpr int kDefaultListenSeconds = 30;

}  // namespace

void MainWindow::StartSignalAnalysis() {
    if (listening_ || !setup_.input->IsOpen()) {
        if (!listening_)
            ops_->ShowMessage("入力デバイスが開いていません", "", MessageIcon::Warning, true);
        return;
    }
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("AnalysisSeconds"));
    ask.setWindowTitle(UiText("信号の解析"));
    ask.setLabelText(UiText("聞く秒数"));
    ask.setInputMode(QInputDialog::IntInput);
    ask.setIntRange(5, 600);
    ask.setIntValue(kDefaultListenSeconds);
    setup_.dialogs->Run(ask);
    if (closed_ || ask.result() != QDialog::Accepted) return;

    MeterAccess::Hold hold(access_);
    listening_ = true;
    listenWanted_ = static_cast<size_t>(ask.intValue()) * 10 * kBlockBytes;
    listened_.clear();
    listened_.reserve(listenWanted_);
    ops_->ShowStatus(StatusField::Settings, UiText("信号を聞いています").toStdString() + " (" +
                                                std::to_string(ask.intValue()) + " s)");
    // The tap runs on the counting thread, under the meter's hold.
    setup_.input->SetBlockTap([this](std::span<const uint8_t> bytes) {
        if (!listening_ || listened_.size() >= listenWanted_) return;
        const size_t take = std::min(bytes.size(), listenWanted_ - listened_.size());
        listened_.insert(listened_.end(), bytes.begin(), bytes.begin() + take);
        // The tap cannot let go of itself while it runs: the analysis comes after the drain.
        if (listened_.size() >= listenWanted_)
            QMetaObject::invokeMethod(
                this, [this] { FinishSignalAnalysis(); }, Qt::QueuedConnection);
    });
}

void MainWindow::FinishSignalAnalysis() {
    std::vector<uint8_t> listened;
    {
        MeterAccess::Hold hold(access_);
        setup_.input->SetBlockTap({});
        if (!listening_ || closed_) return;
        listening_ = false;
        listened.swap(listened_);
    }
    ops_->ShowStatus(StatusField::Settings, "");
    // Off the hold: the counting goes on while the sound is looked at.
    const SignalAnalysis analysis = AnalyzeWithHumFilter(listened);
    listened = {};
    const std::string heading = "Input device:    " + meter_.names.deviceName;
    AnalysisDialog dialog(analysis, heading, this);
    setup_.dialogs->Run(dialog);
    if (closed_ || !analysis.pulsesFound || dialog.result() != QDialog::Accepted) return;
    // Applied as the settings dialog's OK would: the record first, then the controls follow.
    MeterAccess::Hold hold(access_);
    meter_.settings = WithProposal(meter_.settings, analysis.proposal);
    SyncControlsFromSettings(meter_);
}

}  // namespace vx
