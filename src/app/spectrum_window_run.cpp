/*
 * Turns the command line into a spectrum window and runs it until it closes. OpenSpectrumWindow
 * reads the shape and calibration options before it opens any input, so a mistake there is
 * reported without touching the sound card. On failure it returns null with the reason in error,
 * which RunSpectrumWindow prints before returning 1. The QApplication must already exist, since
 * widgets are made here.
 */
#include "app/spectrum_window_run.h"

#include <QApplication>
#include <cstdio>
#include <vector>

#include "app/signal_bridge.h"
#include "capture/portaudio_host.h"
#include "cli/device_choice.h"
#include "spectrum/shape_file.h"

namespace vx {

std::unique_ptr<SpectrumWindow> OpenSpectrumWindow(const CommandLine& cl, int32_t device,
                                                   std::string* error) {
    const SpectrumOptions& o = cl.spectrum;
    PulseSettings settings;
    settings.channels = o.channels;
    int32_t shapeRate = 0;
    if (!o.shape.empty() && !ReadShapeFile(o.shape, &settings.shape, &shapeRate, error)) {
        *error = "--spectrum-shape " + *error;
        return nullptr;
    }
    EnergyCalibration calibration;
    if (!o.calibration.empty()) {
        std::vector<CalibrationPoint> points;
        if (!ParseCalibrationPoints(o.calibration, &points, error) ||
            !FitCalibration(points, 2, &calibration, error)) {
            *error = "--calibration: " + *error;
            return nullptr;
        }
    }
    std::unique_ptr<SampleSource> source;
    // A recording takes precedence over any device, and device is then not used. It plays at real
    // time, 1.0.
    if (!cl.inputFile.empty()) {
        source = OpenRecordingSource(cl.inputFile, o.probeChannel, 1.0, error);
    } else {
        if (!cl.deviceText.empty()) {
            // This host only lists the names and is gone before OpenCardSource makes its own. The
            // index found here therefore relies on both listing the inputs in the same order.
            PortAudioHost host;
            std::vector<std::string> names;
            for (int32_t i = 0; i < host.InputCount(); ++i) names.push_back(host.InputName(i));
            const DeviceChoice choice = ChooseDevice(cl.deviceText, names);
            if (choice.index < 0) {
                *error = choice.error;
                return nullptr;
            }
            device = choice.index;
        }
        source = OpenCardSource(device, o.sampleRate, o.probeChannel, error);
    }
    if (!source) return nullptr;
    // This check has to wait for the open source, whose rate is not known earlier. The template is
    // laid out in samples, so at another rate the same entries would span a different time.
    if (settings.shape.Ready() && shapeRate != source->SampleRate()) {
        *error = "--spectrum-shape " + o.shape + " was learnt at " + std::to_string(shapeRate) +
                 " Hz, the input is at " + std::to_string(source->SampleRate()) + " Hz";
        return nullptr;
    }
    return std::make_unique<SpectrumWindow>(std::move(source), std::move(settings),
                                            std::move(calibration));
}

int RunSpectrumWindow(const CommandLine& cl) {
    std::string error;
    std::unique_ptr<SpectrumWindow> window = OpenSpectrumWindow(cl, cl.instanceNumber, &error);
    if (!window) {
        std::fprintf(stderr, "vextrion: %s\n", error.c_str());
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(true);
    // A logout, a shutdown or Ctrl-C closes it as its close box does, even from inside a dialog:
    // the window goes after the loop, its thread ends and the sound input is stopped and closed.
    std::unique_ptr<SignalBridge> bridge;
    // The handler captures the pointer by reference, so bridge is declared first and assigned
    // here; the handler can then reach the finished object.
    bridge = std::make_unique<SignalBridge>([&bridge](int) {
        // Another signal while it closes ends the program at once.
        bridge->Disarm();
        QCoreApplication::exit(0);
    });
    window->show();
    const int code = QApplication::exec();
    // Destroyed here by hand, because at the end of the function the bridge, declared later, would
    // go before the window.
    window.reset();
    return code;
}

}  // namespace vx
