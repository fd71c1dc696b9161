// The File menu's Spectrum window: a scintillation probe on an input of its own choosing, its
// processing on a thread of its own; the meter counts on untouched.
#include <QInputDialog>
#include <QStringList>

#include "app/main_window.h"
#include "app/spectrum_window_run.h"
#include "capture/portaudio_host.h"

namespace vx {

void MainWindow::ShowSpectrum() {
    if (!spectrum_) {
        // The meter's --device is the tube's: the probe's input is asked for.
        CommandLine cl = setup_.commandLine;
        cl.deviceText.clear();
        int32_t device = 0;
        if (cl.inputFile.empty()) {
            QStringList names;
            {
                PortAudioHost host;
                for (int32_t i = 0; i < host.InputCount(); ++i)
                    names << QString::fromStdString(host.InputName(i));
            }
            if (names.isEmpty()) {
                ops_->ShowMessage("No sound input for the spectrum", "", MessageIcon::Warning,
                                  true);
                return;
            }
            QInputDialog ask(this);
            ask.setObjectName(QStringLiteral("SpectrumInput"));
            ask.setWindowTitle(QStringLiteral("Spectrum"));
            ask.setLabelText(QStringLiteral("The probe's sound input"));
            ask.setComboBoxItems(names);
            setup_.dialogs->Run(ask);
            if (closed_ || ask.result() != QDialog::Accepted) return;
            device = static_cast<int32_t>(names.indexOf(ask.textValue()));
        }
        std::string error;
        spectrum_ = OpenSpectrumWindow(cl, device, &error);
        if (!spectrum_) {
            ops_->ShowMessage(error, "", MessageIcon::Warning, true);
            return;
        }
    }
    spectrum_->show();
    spectrum_->raise();
    spectrum_->activateWindow();
}

}  // namespace vx
