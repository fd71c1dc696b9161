// `vextrion-window`: the Qt program the `vextrion` launcher starts for every window run.
#include <fontconfig/fontconfig.h>
#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/display_check.h"
#include "app/gui_font.h"
#include "app/main_window.h"
#include "app/plot_command.h"
#include "app/spectrum_window_run.h"
#include "app/window_icon.h"
#include "capture/capture_device.h"
#include "cli/command_line.h"
#include "cli/data_folder.h"
#include "cli/device_choice.h"
#include "cli/language.h"
#include "cli/program_places.h"
#include "log/regular_file.h"
#include "settings/dialog/ui_text.h"

namespace {}  // namespace

int main(int argc, char** argv) {
    const vx::CommandLine cl = vx::ParseCommandLine(argc, argv);
    if (const auto code = vx::AnswerWithoutRunning(cl)) return *code;
    if (cl.mode == vx::RunMode::Plot) return vx::RunPlotCommand(cl, argc, argv);
    // The window runs itself so to count the devices while its own stream is open.
    if (cl.mode == vx::RunMode::ListDevices) {
        vx::CaptureDevice device(vx::CaptureOptionsFromEnvironment());
        if (!cl.inputFile.empty()) device.SelectRecording(cl.inputFile);
        for (uint32_t i = 0; i < device.DeviceCount(); ++i)
            std::printf("%u: %s\n", i, device.DeviceName(static_cast<int32_t>(i)).c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (cl.mode != vx::RunMode::Window) {
        std::fputs("vextrion-window: start this through vextrion\n", stderr);
        return 2;
    }

    // First, before Qt starts a thread: the sound cards are listed by a child process (tens of
    // milliseconds: every ALSA plugin is opened) while Qt and the window are set up.
    vx::CaptureOptions options = vx::CaptureOptionsFromEnvironment();
    options.listInChild = true;
    std::unique_ptr<vx::InputDevice> input = vx::MakeCaptureInput(cl.inputFile, options);

    // Reading the font configuration takes several milliseconds; it runs while Qt connects to
    // the display, so the first text the window measures finds it done.
    std::thread fontConfig([] { FcInit(); });
    // The trend graph's images (1.3 MB) are drawn meanwhile too.
    std::future<vx::GraphBitmaps> graphBitmaps =
        std::async(std::launch::async, vx::MakeGraphBitmaps);
    std::optional<vx::NoDisplayGuard> noDisplay(std::in_place);
    QApplication app(argc, argv);
    // Qt's accessibility connects to the session bus at the window's first text and waits for it
    // (a failed autolaunch forks and execs dbus-launch): the connection is made meanwhile here.
    std::jthread sessionBus([] { QDBusConnection::sessionBus(); });
    fontConfig.join();
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Vextrion"));
    // The stored files keep their Japanese keys and records whatever the window speaks.
    if (vx::LanguageNow(cl.language) == vx::Language::English && !vx::InstallEnglishTexts())
        std::fputs("vextrion: the English texts cannot be loaded; the window stays Japanese\n",
                   stderr);
    QApplication::setQuitOnLastWindowClosed(false);
    vx::InstallGuiLook();
    QApplication::setWindowIcon(vx::WindowIcon());
    if (cl.spectrum.requested) {
        input.reset();
        return vx::RunSpectrumWindow(cl);
    }

    vx::WindowSetup setup;
    setup.commandLine = cl;
    setup.deviceLister = "/proc/self/exe";
    const vx::ProgramPlaces places = vx::FindOwnProgramPlaces(true);
    setup.programFolder = places.programFolder;
    setup.readmeFolder = places.readmeFolder;
    // Without the program's own folder the startup tells it in a box (Error 9999).
    if (!cl.dataDir.empty() || !places.programFolder.empty()) {
        std::string error;
        setup.dataFolder = vx::RunDataFolder(cl.dataDir, places, &error);
        if (setup.dataFolder.empty()) {
            std::fprintf(stderr, "vextrion: %s\n", error.c_str());
            return 1;
        }
    }
    setup.input = std::move(input);
    setup.graphBitmaps = std::move(graphBitmaps);
    if (!cl.deviceText.empty()) {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < setup.input->DeviceCount(); ++i)
            names.push_back(setup.input->DeviceName(static_cast<int32_t>(i)));
        const vx::DeviceChoice choice = vx::ChooseDevice(cl.deviceText, names);
        if (choice.index < 0) {
            std::fprintf(stderr, "vextrion: %s\n", choice.error.c_str());
            return 1;
        }
        setup.deviceIndex = choice.index;
    }
    // Every road out (close box, Exit, a signal) ends all event loops, a modal dialog's too.
    setup.onClosed = [] { QCoreApplication::exit(0); };

    if (!cl.inputFile.empty() && vx::SameFile(cl.eventsFile, cl.inputFile)) {
        std::fprintf(stderr, "vextrion: --events %s: it is the recording --input reads\n",
                     cl.eventsFile.c_str());
        return 1;
    }
    vx::MainWindow window(std::move(setup));
    std::string reason;
    if (!window.OpenOutputs(&reason)) {
        std::fprintf(stderr, "vextrion: --events %s: %s\n", cl.eventsFile.c_str(), reason.c_str());
        return 1;
    }
    if (window.Startup() == vx::StartupResult::Closed) return window.exitCode();
    if (window.closed()) return 0;
    return QApplication::exec();
}
