#include "app/spectrum_window_run.h"

#include <QApplication>
#include <cstdio>
#include <vector>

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
    if (!cl.inputFile.empty()) {
        source = OpenRecordingSource(cl.inputFile, o.probeChannel, 1.0, error);
    } else {
        if (!cl.deviceText.empty()) {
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
    window->show();
    return QApplication::exec();
}

}  // namespace vx
