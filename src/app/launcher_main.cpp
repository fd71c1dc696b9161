// The `vextrion` command: measures without a window itself, and hands every window run to
// `vextrion-window` (beside it in a build folder, in the private folder of executables when
// installed), so a headless run never loads the GUI libraries.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analyze_run.h"
#include "capture/portaudio_host.h"
#include "cli/command_line.h"
#include "cli/program_places.h"
#include "fleet/mqtt_forget.h"
#include "headless/headless_run.h"
#include "headless/spectrum_run.h"

int main(int argc, char** argv) {
    const vx::CommandLine cl = vx::ParseCommandLine(argc, argv);
    if (const auto code = vx::AnswerWithoutRunning(cl)) return *code;
    switch (cl.mode) {
        case vx::RunMode::MqttForget:
            return vx::ForgetCounter(cl.fleet);
        case vx::RunMode::Analyze:
            return vx::RunAnalyze(cl);
        case vx::RunMode::Headless:
            return vx::RunHeadless(cl);
        case vx::RunMode::Spectrum:
            return vx::RunSpectrum(cl);
        case vx::RunMode::ListDevices:
            return vx::ListDevices(cl);
        default:
            break;
    }
    const vx::ProgramPlaces places = vx::FindOwnProgramPlaces(false);
    if (places.programFolder.empty()) {
        std::fprintf(stderr, "vextrion: cannot find the program's own folder\n");
        return 1;
    }
    const std::string& window = places.windowProgram;
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    args[0] = const_cast<char*>(window.c_str());
    // The window waits for the sound cards' list before it shows: start it before the exec.
    vx::HandSoundListingToNextProgram();
    execv(window.c_str(), args.data());
    std::fprintf(stderr, "vextrion: cannot start %s: %s\n", window.c_str(), std::strerror(errno));
    return 1;
}
