// The `vextrion` command: measures without a window itself, and hands every window run to
// `vextrion-window` (beside it in a build folder, in the private folder of executables when
// installed), so a headless run never loads the GUI libraries.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_places.h"
#include "fleet/mqtt_forget.h"

#ifdef VX_HAVE_HEADLESS
#include "capture/portaudio_host.h"
#include "headless/headless_run.h"
#endif
#ifdef VX_HAVE_ANALYSIS
#include "analysis/analyze_run.h"
#endif

int main(int argc, char** argv) {
    const vx::CommandLine cl = vx::ParseCommandLine(argc, argv);
    if (const auto code = vx::AnswerWithoutRunning(cl)) return *code;
    switch (cl.mode) {
        case vx::RunMode::MqttForget:
            return vx::ForgetCounter(cl.fleet);
        case vx::RunMode::Analyze:
#ifdef VX_HAVE_ANALYSIS
            return vx::RunAnalyze(cl);
#else
            std::fputs("vextrion: this build has no signal analysis\n", stderr);
            return 1;
#endif
#ifdef VX_HAVE_HEADLESS
        case vx::RunMode::Headless:
            return vx::RunHeadless(cl);
        case vx::RunMode::ListDevices:
            return vx::ListDevices(cl);
#else
        case vx::RunMode::Headless:
        case vx::RunMode::ListDevices:
            std::fputs("vextrion: this build has no headless runner\n", stderr);
            return 1;
#endif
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
#ifdef VX_HAVE_HEADLESS
    // The window waits for the sound cards' list before it shows: start it before the exec.
    vx::HandSoundListingToNextProgram();
#endif
    execv(window.c_str(), args.data());
    std::fprintf(stderr, "vextrion: cannot start %s: %s\n", window.c_str(), std::strerror(errno));
    return 1;
}
