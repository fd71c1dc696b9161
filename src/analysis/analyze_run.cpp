/*
 * Takes raw sound bytes from a recording or a live input device and turns them into a printed
 * report and, if asked for, a picture. Either source fills the same byte vector and a heading, so
 * everything after that is the same for both. The report goes to stdout, while progress and errors
 * go to stderr. The exit status is settled last, so a run without pulses still prints its report
 * and draws its picture.
 */
#include "analysis/analyze_run.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/analysis_plot.h"
#include "analysis/analysis_text.h"
#include "analysis/channel_analysis.h"
#include "analysis/detector_view.h"
#include "analysis/hum_filter_proposal.h"
#include "capture/capture_device.h"
#include "capture/recording_reader.h"
#include "cli/device_choice.h"
#include "cli/stop_signals.h"
#include "display/png_writer.h"
#include "log/regular_file.h"

namespace vx {

namespace {

constexpr int kDefaultListenSeconds = 30;
constexpr int kDefaultFileSeconds = 600;

// Returns the exit status 1, so a caller can print the reason and leave in one statement.
int Fail(const std::string& why) {
    std::fprintf(stderr, "vextrion: %s\n", why.c_str());
    return 1;
}

// Appends to `stream` until the time limit or the recording's end; a shorter recording is no
// error. On false, `error` holds the reason and the caller drops what was read.
bool ReadRecording(const CommandLine& cl, std::vector<uint8_t>& stream, int32_t& step,
                   std::string& heading, std::string& error) {
    std::unique_ptr<RecordingReader> reader = RecordingReader::Open(cl.inputFile, &error);
    if (!reader) return false;
    const int seconds = cl.analyzeSeconds > 0 ? cl.analyzeSeconds : kDefaultFileSeconds;
    // Ten blocks make a second, so the default 600 s allow 6000 blocks. The cast comes before the
    // multiplication, so a large number of seconds can't overflow an int.
    const int64_t blocks = static_cast<int64_t>(seconds) * 10;
    CaptureBlock block;
    for (int64_t b = 0; b < blocks && reader->NextBlock(block); ++b)
        stream.insert(stream.end(), block.bytes.begin(), block.bytes.begin() + block.byteCount);
    // The loop ends the same way at the end of the recording and on a read failure; only the error
    // text tells them apart.
    if (!reader->Error().empty()) {
        error = reader->Error();
        return false;
    }
    step = reader->Source().step;
    heading = "Recording:       " + cl.inputFile;
    if (!reader->ConversionNote().empty()) heading += " (" + reader->ConversionNote() + ")";
    return true;
}

// Fills `stream` with at most the wanted seconds of sound. The tap refers to this function's
// locals, and the device is closed before they go.
bool Listen(const CommandLine& cl, std::vector<uint8_t>& stream, std::string& heading,
            std::string& error) {
    CaptureDevice device;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < device.DeviceCount(); ++i)
        names.push_back(device.DeviceName(static_cast<int32_t>(i)));
    const DeviceChoice choice = ChooseDevice(cl.deviceText, names);
    if (choice.index < 0) {
        error = choice.error;
        return false;
    }
    if (!device.OpenDevice(choice.index)) {
        error = OpenFailureMessage() +
                (device.LastOpenError().empty() ? std::string() : ": " + device.LastOpenError());
        return false;
    }
    const int seconds = cl.analyzeSeconds > 0 ? cl.analyzeSeconds : kDefaultListenSeconds;
    const size_t wanted = static_cast<size_t>(seconds) * 10 * kBlockBytes;
    device.SetBlockTap([&](std::span<const uint8_t> bytes) {
        // Clamping first keeps the unsigned subtraction from wrapping once the stream is full;
        // room is then 0 and further blocks add nothing. The last block is cut to fit.
        const size_t room = wanted - std::min(wanted, stream.size());
        stream.insert(stream.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
    });
    std::fprintf(stderr, "vextrion: listening to %s for %d s\n",
                 names[static_cast<size_t>(choice.index)].c_str(), seconds);
    // The engine runs on as it always does; the tap keeps the raw sound.
    CounterSettings settings;
    ApplyStartupSettings(settings);
    UnwatchedMeter unwatched(settings);
    // Five seconds of grace: a 30 s run gives up after 35 s if the device delivers too little,
    // rather than waiting forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
    StopSignals signals;
    while (stream.size() < wanted && !StopSignals::Requested() &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd fd{device.EventFd(), POLLIN, 0};
        // The 200 ms timeout lets the loop look at the stop request and the deadline even when the
        // device is silent. An interrupted poll is no failure, as a signal may be the stop request
        // itself.
        if (::poll(&fd, 1, 200) < 0 && errno != EINTR) break;
        const DrainResult drained = device.Drain(unwatched.meter);
        if (drained.ended) break;
    }
    heading = "Input device:    " + names[static_cast<size_t>(choice.index)];
    if (!device.ConversionNote().empty()) heading += " (" + device.ConversionNote() + ")";
    const CaptureStats stats = device.Stats();
    // The indent of 17 spaces lines the loss text up under the device name.
    if (stats.AnyLoss()) heading += "\n                 " + LostSamplesText(stats);
    device.CloseDevice();
    // Stopping early is fine: whatever sound came in is analysed, and only none at all is an
    // error.
    if (stream.empty()) {
        error = "no sound came from the input device";
        return false;
    }
    return true;
}

}  // namespace

int RunAnalyze(const CommandLine& cl) {
    // The picture never goes over what is analysed.
    if (!cl.plotOut.empty() && !cl.inputFile.empty() && SameFile(cl.plotOut, cl.inputFile))
        return Fail("--plot-out " + cl.plotOut + " is the recording itself: name another file");
    std::vector<uint8_t> stream;
    std::string heading, error;
    // Live sound keeps step 1; only a recording replaces it with its own.
    int32_t step = 1;
    const bool got = cl.inputFile.empty() ? Listen(cl, stream, heading, error)
                                          : ReadRecording(cl, stream, step, heading, error);
    if (!got) return Fail(error);

    const SignalAnalysis analysis = AnalyzeWithHumFilter(stream, step);
    // Two signals on the two channels: two tubes, each with its own proposal. Before the
    // report, whose last line stays the options to paste.
    const std::string channels = ChannelsReport(AnalyzeChannels(stream, step));
    std::fputs((heading + "\n" + channels + AnalysisReport(analysis)).c_str(), stdout);
    // Pushes the report out before a later error message reaches stderr, so the two keep their
    // order on a terminal.
    std::fflush(stdout);
    if (!cl.plotOut.empty()) {
        const std::vector<uint8_t> png = EncodePng(DrawAnalysis(analysis));
        const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
        if (!WriteRegularFile(cl.plotOut, bytes, &error))
            return Fail("cannot write the picture " + cl.plotOut + ": " + error);
    }
    if (!analysis.pulsesFound) return Fail("no pulses found: " + analysis.noPulsesReason);
    return 0;
}

}  // namespace vx
