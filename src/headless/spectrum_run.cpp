/*
 * Measures one spectrum from a recording or a live sound input and writes it to a file.
 * Background, calibration and pulse shape are read first, then the input is opened and the outputs
 * are started, so that a bad option ends the run before anything is measured. The loop then moves
 * sound in short pieces into the pulse processor, which the outputs and the minute counter read
 * after each piece. After the loop the input is stopped, the processor and the outputs are
 * finished, and only then is the spectrum copied into the record, written and reported. Past the
 * opening, exactly one of `recording` and `input` is set, and tests of these pointers tell the two
 * cases apart.
 */
#include "headless/spectrum_run.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "capture/native_input.h"
#include "capture/portaudio_host.h"
#include "cli/device_choice.h"
#include "cli/stop_signals.h"
#include "headless/headless_run.h"
#include "headless/progress_bar.h"
#include "headless/spectrum_outputs.h"
#include "spectrum/background.h"
#include "spectrum/peak_search.h"
#include "spectrum/pulse_processor.h"
#include "spectrum/rate_minutes.h"
#include "spectrum/shape_file.h"
#include "spectrum/spectrum_file.h"

namespace vx {

namespace {

// The format always fills 20 characters for a four-digit year, so the buffer has room to spare.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Prints from the finished processor and the record. The background is subtracted for this text
// alone: the record is const, and a failed subtraction is only a message that leaves the exit code
// as it was.
void Report(std::FILE* out, const PulseProcessor& p, const SpectrumRecord& r) {
    const PulseTally& t = p.Tally();
    const Spectrum& s = r.foreground;
    std::fprintf(out, "spectrum: %zu channels at %d Hz, real %.3f s, live %.3f s\n",
                 s.counts.size(), p.Settings().sampleRate, s.realSeconds, s.liveSeconds);
    std::fprintf(out,
                 "pulses: %lld accepted, %lld rejected (pile-up %lld, merged %lld, shape %lld, "
                 "clipped %lld, out of range %lld); window %.1f us\n",
                 static_cast<long long>(t.accepted), static_cast<long long>(t.Rejected()),
                 static_cast<long long>(t.pileUp), static_cast<long long>(t.merged),
                 static_cast<long long>(t.badShape), static_cast<long long>(t.clipped),
                 static_cast<long long>(t.outOfRange), p.WindowSeconds() * 1e6);
    // Without live time there is no rate to give, and the division is skipped.
    if (s.liveSeconds > 0)
        std::fprintf(out, "count rate: %.3f cps\n", static_cast<double>(s.Total()) / s.liveSeconds);
    // A peak with no known line near it has a null `line`, and its text then ends after the
    // counts.
    for (const Peak& k : FindPeaks(s))
        std::fprintf(out,
                     "peak: channel %.2f, %.1f keV, FWHM %.1f keV (%.2f %%), %.0f counts%s%s\n",
                     k.centroid, k.energyKeV, k.fwhmKeV, k.resolutionPercent, k.area,
                     k.line ? ", near " : "", k.line ? k.line->nuclide : "");
    if (r.hasBackground) {
        NetSpectrum net;
        std::string error;
        if (SubtractBackground(s, r.background, &net, &error)) {
            // The region is the whole spectrum, first to last channel: 1024 channels give 0 to
            // 1023.
            const RoiCounts all = CountRoi(net, 0, static_cast<int>(s.counts.size()) - 1);
            std::fprintf(out, "net of background: %.1f +- %.1f counts, %.3f +- %.3f cps\n",
                         all.counts, all.sigma, all.cps, all.cpsSigma);
        } else {
            std::fprintf(stderr, "vextrion: background not subtracted: %s\n", error.c_str());
        }
    }
}

}  // namespace

// Returns kExitUsage for a calibration that cannot be used and kExitFailure for other errors. Some
// failures only set the exit code and let the run go on, so that the sound already measured still
// reaches the file.
int RunSpectrum(const CommandLine& cl) {
    const SpectrumOptions& o = cl.spectrum;
    // Lives as long as the run: Requested() ends the loop, and the descriptor wakes the poll that
    // waits for sound.
    StopSignals signals;
    SpectrumRecord record;
    if (!o.background.empty()) {
        std::string error;
        SpectrumRecord bg;
        if (!ReadSpectrumFile(o.background, &bg, &error)) {
            std::fprintf(stderr, "vextrion: --background %s\n", error.c_str());
            return kExitFailure;
        }
        // Only the foreground of that file is used; a background it may hold itself is ignored.
        record.background = bg.foreground;
        record.hasBackground = true;
    }
    if (!o.calibration.empty()) {
        std::vector<CalibrationPoint> points;
        std::string error;
        // The fit runs only on points that were parsed. Its result goes straight into the record's
        // foreground, whose other fields are filled in one by one after the loop so that the
        // calibration survives.
        if (!ParseCalibrationPoints(o.calibration, &points, &error) ||
            !FitCalibration(points, 2, &record.foreground.calibration, &error)) {
            std::fprintf(stderr, "vextrion: --calibration: %s\n", error.c_str());
            return kExitUsage;
        }
    }

    // Stays not ready unless a file is given, and the processor then has to learn the shape from
    // the sound.
    PulseTemplate shape;
    int32_t shapeRate = 0;
    if (!o.shape.empty()) {
        std::string error;
        if (!ReadShapeFile(o.shape, &shape, &shapeRate, &error)) {
            std::fprintf(stderr, "vextrion: --spectrum-shape %s\n", error.c_str());
            return kExitFailure;
        }
    }

    std::unique_ptr<NativeRecording> recording;
    // Declared before `input` so that it is destroyed after it: the input is opened on this host.
    std::unique_ptr<PortAudioHost> host;
    std::unique_ptr<NativeInput> input;
    std::string error;
    int32_t rate = 0;
    if (!cl.inputFile.empty()) {
        recording = NativeRecording::Open(cl.inputFile, o.probeChannel, &error);
        if (!recording) {
            std::fprintf(stderr, "vextrion: %s\n", error.c_str());
            return kExitFailure;
        }
        rate = recording->SampleRate();
        // The path stands in for a device name and also goes to the outputs, where the metrics and
        // the broker's default id use it.
        record.deviceName = cl.inputFile;
    } else {
        host = std::make_unique<PortAudioHost>();
        std::vector<std::string> names;
        for (int32_t i = 0; i < host->InputCount(); ++i) names.push_back(host->InputName(i));
        // The number counts only when no device text is given; a text that matches overrides it.
        int32_t index = cl.instanceNumber;
        if (!cl.deviceText.empty()) {
            const DeviceChoice choice = ChooseDevice(cl.deviceText, names);
            if (choice.index < 0) {
                std::fprintf(stderr, "vextrion: %s\n", choice.error.c_str());
                return kExitFailure;
            }
            index = choice.index;
        }
        input = NativeInput::Open(*host, index, o.sampleRate, o.probeChannel, &error);
        // When Open succeeds but Start does not, `error` is still empty, and the fixed text below
        // is printed.
        if (!input || !input->Start()) {
            std::fprintf(stderr, "vextrion: %s\n",
                         error.empty() ? "the sound input does not start" : error.c_str());
            return kExitFailure;
        }
        // The rate the input reports is used from here on, not the one asked for, because all
        // times and limits are counted in its samples.
        rate = input->SampleRate();
        record.deviceName = names[static_cast<size_t>(index)];
    }
    // The check has to wait until here, since the rate is known only once the input is open. A
    // live input is already running and is stopped first.
    if (shape.Ready() && shapeRate != rate) {
        if (input) input->Stop();
        std::fprintf(stderr,
                     "vextrion: --spectrum-shape %s was learnt at %d Hz, the input is at %d Hz: "
                     "a shape fits only its own rate (--rate)\n",
                     o.shape.c_str(), shapeRate, rate);
        return kExitFailure;
    }
    // A broker, metrics address or file that cannot be used ends the run before it measures.
    SpectrumOutputs outputs([](const OutputNotice& n) {
        if (!n.message.empty()) std::fprintf(stderr, "vextrion: %s\n", n.message.c_str());
    });
    // Passing whether this is a recording lets a replay stay unannounced at the broker.
    if (!outputs.Start(cl, record.deviceName, recording != nullptr, &error)) {
        if (input) input->Stop();
        std::fprintf(stderr, "vextrion: %s\n", error.c_str());
        return kExitFailure;
    }

    PulseSettings settings;
    settings.sampleRate = rate;
    settings.channels = o.channels;
    settings.shape = shape;
    PulseProcessor processor(settings);
    // Widened before multiplying: 3600 s at 768000 Hz are 2764800000 samples, too many for 32
    // bits. A value of -1 means no limit.
    const int64_t limit = cl.analyzeSeconds > 0 ? int64_t{cl.analyzeSeconds} * rate : -1;
    const int64_t total =
        recording ? (limit > 0 ? std::min(limit, recording->Frames()) : recording->Frames())
                  : limit;
    // The bar counts tenths of a second, as the meter's does.
    const int64_t tenth = std::max(1, rate / 10);
    // Without a limit a live input has a total of -1, and no bar is shown.
    ProgressBar progress(stderr, ::isatty(STDERR_FILENO) == 1 && total > 0, total / tenth);
    // The largest piece of one round, a tenth of a second: 4800 samples at 48000 Hz.
    std::vector<float> buffer(static_cast<size_t>(tenth));
    const std::string startTime = UtcNow();
    // The zero point for a recording's times, which therefore count from the start of this run and
    // not from when the sound was recorded.
    const int64_t startEpoch = std::time(nullptr);
    SystemClock wallClock;
    // A live minute closes at the wall clock's time; a recording's, at its sound's.
    const auto minuteTime = [&] {
        // For a recording the samples seen are turned into whole seconds: 2880000 at 48000 Hz are
        // 60 s after the start.
        if (input) return wallClock.Now();
        return LocalTimeAt(startEpoch + processor.SamplesSeen() / rate).value_or(LocalTime{});
    };
    // A minute is 60 seconds' worth of samples, not of the wall clock.
    RateMinutes minutes(int64_t{60} * rate);
    bool began = false;
    int exitCode = kExitDone;
    while (!StopSignals::Requested() && (limit < 0 || processor.SamplesSeen() < limit)) {
        // A piece never crosses the end of a minute, so Close sees it exactly there: with 2000
        // samples left in the minute, 2000 are asked for and not 4800. The limit of the run cuts
        // it in the same way.
        int64_t want =
            std::min(static_cast<int64_t>(buffer.size()), minutes.SamplesLeft(processor));
        if (limit > 0) want = std::min(want, limit - processor.SamplesSeen());
        size_t got = 0;
        if (recording) {
            got = recording->Read(std::span(buffer.data(), static_cast<size_t>(want)));
            // Zero stands for the end and for a read error alike; the recording's Error() is
            // looked at after the loop.
            if (got == 0) break;
        } else {
            // A stop signal wakes the wait as sound does, and after a second without either the
            // loop tests its conditions again.
            pollfd fds[2] = {{input->Ring().Fd(), POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
            if (::poll(fds, 2, 1000) < 0 && errno != EINTR) break;
            // The wake is cleared before the samples are taken. In the other order, sound arriving
            // between the two steps would have its wake wiped out and wait for the next one.
            input->Ring().ClearWake();
            got = input->Ring().Pop(std::span(buffer.data(), static_cast<size_t>(want)));
        }
        // After a timeout or an interrupted wait `got` may be 0, and an empty piece is fed.
        processor.Feed(std::span<const float>(buffer.data(), got));
        // True once, at the first piece after which the shape is ready. A run that never gets
        // there sends no start event.
        if (!began && processor.Stage() == PulseStage::Measuring) {
            began = true;
            outputs.Began(minuteTime(), rate, o.channels);
            // Kept at once, for a run at a higher rate to start from (--spectrum-shape).
            const std::string kept = BesideSpectrum(o.out, "-shape.json");
            // Only a learnt shape is written, never a copy of a given one. A failed write does not
            // stop the measurement but makes the exit code a failure.
            if (!shape.Ready() && !WriteShapeFile(kept, processor.Shape(), rate, &error)) {
                std::fprintf(stderr, "vextrion: the learnt shape is not kept: %s\n", error.c_str());
                exitCode = kExitFailure;
            }
        }
        outputs.Fed(processor, input ? input->Ring().Lost() : 0);
        // Minutes are closed only in this loop, so one that the end of the run cuts short gets no
        // row and no event.
        if (const auto minute = minutes.Close(processor))
            outputs.MinuteClosed(*minute, minuteTime());
        progress.Update(processor.SamplesSeen() / tenth);
    }
    // Stopped before the lost samples are read below, so that their number is final.
    if (input) input->Stop();
    progress.Finish();
    processor.Finish();
    // The part read before the error is still written and reported, but the run counts as failed.
    if (recording && !recording->Error().empty()) {
        std::fprintf(stderr, "vextrion: %s\n", recording->Error().c_str());
        exitCode = kExitFailure;
    }
    // Lost samples are reported without changing the exit code.
    if (input && input->Ring().Lost() > 0) {
        std::fprintf(stderr, "vextrion: %llu samples were lost on the way from the card\n",
                     static_cast<unsigned long long>(input->Ring().Lost()));
    }
    // Comes before the test of the stage, so the stop event is sent and the files are closed even
    // when no shape was learnt.
    if (!outputs.Finish(processor, minuteTime())) exitCode = kExitFailure;
    if (processor.Stage() != PulseStage::Measuring) {
        // Nothing was measured: a file of an earlier run at that name is left as it is.
        std::fprintf(stderr, "vextrion: the pulse shape was not learnt (%s); %s not written\n",
                     processor.Stage() == PulseStage::FindingPolarity
                         ? "too few pulses over the lower level"
                         : "too few clean pulses",
                     o.out.c_str());
        return kExitFailure;
    }
    Spectrum& s = record.foreground;
    s.counts = processor.Counts();
    s.realSeconds = processor.RealSeconds();
    s.liveSeconds = processor.LiveSeconds();
    s.startTime = startTime;
    // Written before the report, so a report is printed only for a spectrum that was kept.
    if (!WriteSpectrumFile(o.out, record, &error)) {
        std::fprintf(stderr, "vextrion: %s\n", error.c_str());
        return kExitFailure;
    }
    // With events on stdout the report moves to stderr, or it would mix with the JSON lines.
    std::FILE* out = cl.eventsFile == "-" ? stderr : stdout;
    Report(out, processor, record);
    // `shape` still holds just what the file gave: the processor got a copy, and a learnt shape is
    // found only there.
    if (shape.Ready())
        std::fprintf(out, "shape: given, from %s\n", o.shape.c_str());
    else
        std::fprintf(out, "shape: learnt from %d pulses, kept in %s\n",
                     processor.Shape().pulsesLearnt, BesideSpectrum(o.out, "-shape.json").c_str());
    // A signal is an ordinary end: the spectrum is written by now, and the exit code stays as it
    // was.
    if (const int signal = StopSignals::Requested())
        std::fprintf(stderr, "vextrion: stopped by signal %d\n", signal);
    return exitCode;
}

}  // namespace vx
