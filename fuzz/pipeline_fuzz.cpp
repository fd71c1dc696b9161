// The block pipeline as the window drives it: blocks of any length and content, Start, ReStart
// and Stop, the condition controls, the scope mouse, settings as absurd as a hand-edited file
// gives, and a clock that jumps and wraps; the real scope, trend graph and log writer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/scope_input.h"
#include "display/scope_view.h"
#include "display/trend_graph.h"
#include "engine/pulse_detector.h"
#include "fuzz_folder.h"
#include "pipeline_checks.h"
#include "present/meter.h"
#include "session/measurement_control.h"
#include "settings/stored_values.h"
#include "settings/sync_controls.h"
#include "support/recording_window.h"

namespace {

using vx::Control;

// Blocks fed by one input at most: 6 minutes of sound, so a 5-minute record can close.
constexpr int kMaxBlocksPerInput = 3600;

const vx::GraphBitmaps& Bitmaps() {
    static const vx::GraphBitmaps bitmaps = vx::MakeGraphBitmaps();
    return bitmaps;
}

vx::fuzz::FuzzFolder& Folder() {
    static vx::fuzz::FuzzFolder folder;
    return folder;
}

// A made signal that runs on across blocks: clicks of `width` frames every `period` frames.
struct ClickTrain {
    int32_t period = 1000;
    int32_t width = 3;
    int16_t level = 20000;
    int16_t baseline = 0;
    int64_t phase = 0;

    void Fill(vx::CaptureBlock& block, int32_t byteCount) {
        const int32_t frames = byteCount / vx::kBlockAlign;
        for (int32_t i = 0; i < frames; ++i, ++phase) {
            const int16_t v = phase % period < width ? level : baseline;
            vx::WriteSample(&block.bytes[static_cast<size_t>(i) * 4], v);
            vx::WriteSample(&block.bytes[static_cast<size_t>(i) * 4 + 2], v);
        }
        if (byteCount % vx::kBlockAlign >= 2)
            vx::WriteSample(&block.bytes[static_cast<size_t>(frames) * 4], baseline);
    }
};

class Harness {
  public:
    explicit Harness(FuzzedDataProvider& in)
        : in_(in),
          clock_(in.ConsumeIntegral<uint32_t>(), vx::LocalTime{2024, 1, 15, 23, 58, 0}),
          station_(meter_, window_, clock_, vx::test::WindowNotices(window_)),
          scope_(meter_.settings, &window_),
          trend_(meter_.settings, station_.plotter.positions(), &window_, Bitmaps()) {
        // The window draws the scope for every block; the headless runner has none.
        meter_.scope = in.ConsumeBool() ? &scope_ : nullptr;
        station_.SetTrendGraph(&trend_);
        meter_.names.deviceName = "Line In (USB Audio)";
        vx::ApplyStartupSettings(meter_.settings);
        SetAllFromFile();
        // The hum filter comes from the command line alone, for the whole run; any corner.
        if (in.ConsumeBool()) meter_.settings.highPassHz = in.ConsumeIntegral<int32_t>();
        vx::FormStartupNames(station_, Folder().path());
        vx::SyncControlsFromSettings(meter_);
        vx::ShowInitialState(station_);
    }

    void Run() {
        while (in_.remaining_bytes() > 0 && blocksFed_ < kMaxBlocksPerInput) {
            Step(in_.ConsumeIntegralInRange<int>(0, 13));
            vx::fuzz::CheckMeter(station_, window_);
        }
        if (meter_.state.measuring) Click(Control::StopButton);
        vx::fuzz::CheckMeter(station_, window_);
        station_.logWriter.Close();
        vx::fuzz::CheckLogFiles(meter_.names.logFolder);
    }

  private:
    int32_t FileInt() {
        // Mostly plausible values, now and then anything a 32-bit field can hold.
        return in_.ConsumeBool() ? in_.ConsumeIntegralInRange<int32_t>(-2000, 70000)
                                 : in_.ConsumeIntegral<int32_t>();
    }

    // One stored setting as the settings file would give it.
    void SetOneFromFile(int which) {
        vx::CounterSettings& s = meter_.settings;
        const int32_t v = FileInt();
        switch (which) {
            case 0:
                s.pulseShape = vx::PulseShapeFromFile(v);
                break;
            case 1:
                s.polarityInverted = vx::FlagFromFile(v);
                break;
            case 2:
                s.amplitudeZoom = vx::ZoomFromFile(v);
                break;
            case 3:
                s.triggerThreshold = v;
                break;
            case 4:
                s.toneDeadTimeMs = vx::ToneDeadTimeFromFile(v);
                break;
            case 5:
                s.pulseDeadTimeMs = vx::PulseDeadTimeFromFile(v);
                break;
            case 6:
                s.triggerDelayMs = vx::TriggerDelayFromFile(v);
                break;
            case 7:
                s.dcOffset = vx::DcOffsetFromFile(v);
                break;
            case 8:
                s.conversionFactor = vx::FactorFromFile(v);
                break;
            case 9:
                s.fixedCountTarget = vx::TargetFromFile(v);
                break;
            default:
                s.openLogAfterStop = vx::FlagFromFile(v);
                break;
        }
    }

    void SetAllFromFile() {
        for (int i = 0; i <= 10; ++i)
            if (in_.ConsumeBool()) SetOneFromFile(i);
        vx::CounterSettings& s = meter_.settings;
        s.graphUnit = in_.ConsumeBool() ? vx::GraphUnit::Cpm : vx::GraphUnit::DoseRate;
        s.cpmFullScaleIndex = in_.ConsumeIntegralInRange(0, 3);
        s.doseFullScaleIndex = in_.ConsumeIntegralInRange(0, 3);
        s.plotMinuteTrace = in_.ConsumeBool() ? 1 : 0;
        s.plotFixedCountTrace = in_.ConsumeBool() ? 1 : 0;
    }

    // A button does something only while it is enabled, as on the screen.
    void Click(Control button) {
        if (!window_.at(button).enabled) return;
        if (button == Control::StartButton) vx::OnStartClicked(station_);
        if (button == Control::ReStartButton) vx::OnReStartClicked(station_);
        if (button == Control::StopButton) vx::OnStopClicked(station_);
    }

    void FeedBlocks() {
        // Mostly a few blocks; now and then a minute's worth or a whole 5-minute block.
        int count = in_.ConsumeIntegralInRange(1, 8);
        if (in_.ConsumeIntegralInRange(0, 7) == 0) count = in_.ConsumeIntegralInRange(1, 3000);
        const int32_t byteCount =
            in_.ConsumeBool() ? vx::kBlockBytes : in_.ConsumeIntegralInRange(0, vx::kBlockBytes);
        const int mode = in_.ConsumeIntegralInRange(0, 2);
        if (mode == 1) {
            train_.period = in_.ConsumeIntegralInRange<int32_t>(1, 20000);
            train_.width = in_.ConsumeIntegralInRange<int32_t>(0, 60);
            train_.level = in_.ConsumeIntegral<int16_t>();
            train_.baseline = in_.ConsumeIntegral<int16_t>();
        }
        const uint32_t stepMs = in_.ConsumeBool() ? 100 : in_.ConsumeIntegralInRange(0u, 400u);
        vx::CaptureBlock raw;
        if (mode == 0) {
            const std::string bytes = in_.ConsumeBytesAsString(static_cast<size_t>(byteCount));
            std::copy(bytes.begin(), bytes.end(), raw.bytes.begin());
        }
        for (int i = 0; i < count && blocksFed_ < kMaxBlocksPerInput; ++i, ++blocksFed_) {
            if (mode == 0) meter_.block = raw;  // conditioning rewrites the block in place
            if (mode == 1) train_.Fill(meter_.block, byteCount);
            if (mode == 2) meter_.block.bytes.fill(0);
            meter_.block.byteCount = byteCount;
            clock_.Advance(stepMs);
            vx::ProcessCapturedBlock(meter_);
        }
    }

    void Step(int op) {
        switch (op) {
            case 0:
            case 1:
                FeedBlocks();
                break;
            case 2:
                Click(Control::StartButton);
                break;
            case 3:
                Click(Control::ReStartButton);
                break;
            case 4:
                Click(Control::StopButton);
                break;
            case 5:
                // A jump of the clock, the 49.7-day wrap included.
                clock_.Advance(in_.ConsumeBool() ? in_.ConsumeIntegralInRange(0u, 70000u)
                                                 : in_.ConsumeIntegral<uint32_t>());
                break;
            case 6:
                SetOneFromFile(in_.ConsumeIntegralInRange(0, 10));
                break;
            case 7: {
                // The settings dialog's OK accepts any whole number in the threshold and factor.
                vx::CounterSettings& s = meter_.settings;
                s.triggerThreshold = in_.ConsumeIntegral<int32_t>();
                s.conversionFactor = std::max(1, in_.ConsumeIntegral<int32_t>());
                vx::SyncControlsFromSettings(meter_);
                break;
            }
            case 8: {
                vx::ScopePointer p;
                p.x = in_.ConsumeIntegralInRange(-20, 800);
                p.y = in_.ConsumeIntegralInRange(-20, 500);
                p.leftButton = in_.ConsumeBool();
                // The window hands the scope's figures, or zero ones before it has a scope.
                vx::ScopeFigures none;
                if (in_.ConsumeBool())
                    vx::OnScopeMouseMove(meter_, meter_.scope ? scope_.figures() : none, p);
                else
                    vx::OnScopeRightButton(meter_, p);
                break;
            }
            case 9:
                if (in_.ConsumeBool())
                    vx::OnZoomIn(meter_);
                else
                    vx::OnZoomOut(meter_);
                break;
            case 10:
                vx::OnPulseShapeClicked(
                    meter_, in_.ConsumeBool() ? Control::ToneRadio : Control::PulseRadio);
                break;
            case 11:
                // Whatever the user types into the factor box.
                window_.SetText(Control::FactorEdit, in_.ConsumeRandomLengthString(24));
                vx::OnFactorTyped(meter_, window_.text(Control::FactorEdit));
                break;
            case 12:
                window_.SetSelection(Control::TargetCountCombo, in_.ConsumeIntegralInRange(-1, 7));
                vx::OnTargetCountChanged(meter_);
                break;
            default:
                vx::OnBlinkTimer(station_);
                break;
        }
    }

    FuzzedDataProvider& in_;
    vx::Meter meter_;
    vx::test::RecordingWindow window_;
    vx::ManualClock clock_;
    vx::MeterStation station_;
    vx::ScopeView scope_;
    vx::TrendGraph trend_;
    ClickTrain train_;
    int blocksFed_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    {
        Harness harness(in);
        harness.Run();
    }
    Folder().Empty();
    return 0;
}
