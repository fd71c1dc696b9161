#include "capture/capture_device.h"

#include <algorithm>
#include <array>

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "capture/capture_source.h"
#include "capture/portaudio_host.h"
#include "capture/recording_reader.h"
#include "capture/simulated_tube.h"
#include "engine/measurement.h"

namespace vx {
namespace {

// About 6 s of sound: room for a GUI thread held up by a slow disk or a busy machine.
constexpr int32_t kRingBlocks = 60;
constexpr const char* kSimulatorName = "Simulated GM tube";

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr uint64_t kMsPerBlockOfSound = 100;

uint32_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t FreshSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace

CaptureOptions CaptureOptionsFromEnvironment(CaptureOptions options) {
    if (const char* hide = std::getenv("VX_HIDE_SIMULATOR");
        hide && std::string_view(hide) == "1") {
        options.hideSimulator = true;
    }
    if (const char* cpm = std::getenv("VX_SIM_CPM"); cpm && *cpm) {
        char* end = nullptr;
        const double value = std::strtod(cpm, &end);
        if (end != cpm && *end == '\0' && value > 0.0 && value < 1e6) options.simulatorCpm = value;
    }
    return options;
}

struct CaptureDevice::Parts {
    std::unique_ptr<PortAudioHost> host;
    std::unique_ptr<BlockRing> ring;
};

CaptureDevice::CaptureDevice() : CaptureDevice(CaptureOptionsFromEnvironment()) {}

CaptureDevice::CaptureDevice(const CaptureOptions& options)
    : options_(options), parts_(std::make_unique<Parts>()) {
    options_.batchBlocks = std::clamp(options_.batchBlocks, 1, kMaxBatchBlocks);
    eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    parts_->ring = std::make_unique<BlockRing>(kRingBlocks, eventFd_);
    if (options_.listSoundCards)
        parts_->host = std::make_unique<PortAudioHost>(options_.listInChild);
}

CaptureDevice::~CaptureDevice() {
    CloseDevice();
    parts_->host.reset();
    if (eventFd_ >= 0) ::close(eventFd_);
}

int32_t CaptureDevice::CardCount() const {
    return parts_->host ? parts_->host->InputCount() : 0;
}

int32_t CaptureDevice::SimulatorIndex() const {
    return options_.hideSimulator ? -1 : CardCount();
}

int32_t CaptureDevice::RecordingIndex() const {
    if (recordingPath_.empty()) return -1;
    return CardCount() + (options_.hideSimulator ? 0 : 1);
}

uint32_t CaptureDevice::DeviceCount() const {
    return static_cast<uint32_t>(CardCount() + (options_.hideSimulator ? 0 : 1) +
                                 (recordingPath_.empty() ? 0 : 1));
}

DeviceKind CaptureDevice::KindOf(int32_t index) const {
    if (index < 0) return DeviceKind::None;
    if (index < CardCount()) return DeviceKind::SoundCard;
    if (index == SimulatorIndex()) return DeviceKind::Simulator;
    if (index == RecordingIndex()) return DeviceKind::Recording;
    return DeviceKind::None;
}

std::string CaptureDevice::DeviceName(int32_t index) const {
    switch (KindOf(index)) {
        case DeviceKind::SoundCard:
            return parts_->host->InputName(index);
        case DeviceKind::Simulator:
            return kSimulatorName;
        case DeviceKind::Recording:
            return BaseName(recordingPath_);
        case DeviceKind::None:
            break;
    }
    return {};
}

void CaptureDevice::RefreshDevices() {
    if (parts_->host && !source_) parts_->host->Refresh();
}

void CaptureDevice::ReleaseSoundSystem() {
    if (parts_->host && !source_) parts_->host->Release();
}

void CaptureDevice::SelectRecording(const std::string& path) {
    recordingPath_ = path;
}

bool CaptureDevice::OpenDevice(int32_t index) {
    CloseDevice();
    lastOpenError_.clear();
    conversionNote_.clear();
    BlockRing& ring = *parts_->ring;
    switch (KindOf(index)) {
        case DeviceKind::SoundCard:
            source_ = parts_->host->Open(index, ring, &lastOpenError_, &conversionNote_,
                                         options_.batchBlocks);
            break;
        case DeviceKind::Simulator: {
            TubeSettings tube;
            tube.cpm = options_.simulatorCpm;
            tube.seed = options_.simulatorSeed != 0 ? options_.simulatorSeed : FreshSeed();
            auto sim = std::make_shared<SimulatedTube>(tube);
            source_ = MakePacedSource(
                ring,
                [sim](CaptureBlock& block, std::string&) {
                    sim->NextBlock(block);
                    return true;
                },
                options_.batchBlocks);
            break;
        }
        case DeviceKind::Recording: {
            std::shared_ptr<RecordingReader> reader =
                RecordingReader::Open(recordingPath_, &lastOpenError_);
            if (!reader) break;
            conversionNote_ = reader->ConversionNote();
            source_ = MakePacedSource(
                ring,
                [reader](CaptureBlock& block, std::string& error) {
                    if (reader->NextBlock(block)) return true;
                    error = reader->Error();
                    return false;
                },
                options_.batchBlocks);
            break;
        }
        case DeviceKind::None:
            lastOpenError_ = "there is no input device " + std::to_string(index);
            break;
    }
    if (!source_) return false;
    // A stream's latency may grow by its buffer without a loss: only more than that is a gap.
    gapWatch_.Reset(source_->LatencyMs());
    openIndex_ = index;
    openPending_ = true;
    ring.Wake();
    return true;
}

void CaptureDevice::OnDeviceOpened() {
    if (!source_ || started_) return;
    started_ = true;
    openPending_ = false;
    source_->Start();
}

bool CaptureDevice::CloseDevice() {
    bool released = true;
    if (source_) {
        source_->Stop();
        released = !source_->StopTimedOut();
    }
    source_.reset();
    // The producer is gone: whatever it left in the ring belongs to the old device.
    parts_->ring->Reset();
    openIndex_ = -1;
    openPending_ = false;
    started_ = false;
    endReported_ = false;
    blocksDelivered_ = 0;
    gapWatch_.Reset();
    return released;
}

void CaptureDevice::NoteGap(MeterCore& meter, uint32_t gapMs, GapCause cause) {
    ++soundGaps_;
    gapMs_ += gapMs;
    // The status line hears of it with the drain's losses.
    NoteSoundGap(meter, gapMs, cause);
}

std::optional<std::string> CaptureDevice::LossStatus() {
    const CaptureStats stats = Stats();
    if (stats.bytesLost == shownStats_.bytesLost &&
        stats.inputOverflows == shownStats_.inputOverflows && stats.gapMs == shownStats_.gapMs) {
        return std::nullopt;
    }
    // A reopen starts counting afresh; the old device's losses leave the status line then.
    shownStats_ = stats;
    return LostSamplesText(stats);
}

bool CaptureDevice::ReopenDevice(MeterCore& meter, int32_t index) {
    CloseDevice();
    // The settings dialog counted the devices anew: the number chosen is one of that list.
    RefreshDevices();
    PrepareCapture(meter);
    return OpenDevice(index);
}

bool CaptureDevice::ThroughPulseAudio() const {
    if (!source_ || KindOf(openIndex_) != DeviceKind::SoundCard) return false;
    // Only ALSA's pulse plugin loads the PulseAudio client library into this process.
    void* pulse = ::dlopen("libpulse.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (pulse != nullptr) ::dlclose(pulse);
    return pulse != nullptr;
}

bool CaptureDevice::IsOpen() const {
    return source_ != nullptr;
}

CaptureStats CaptureDevice::Stats() const {
    CaptureStats s;
    s.blocksDelivered = blocksDelivered_;
    s.bytesLost = parts_->ring->BytesLost() + (source_ ? source_->BytesLost() : 0);
    s.blocksLost = (s.bytesLost + kBlockBytes - 1) / kBlockBytes;
    s.inputOverflows = parts_->ring->InputOverflows() + (source_ ? source_->InputOverflows() : 0);
    s.soundGaps = soundGaps_;
    s.gapMs = gapMs_;
    return s;
}

bool CaptureDevice::RecordingEnded() const {
    return source_ && source_->Ended();
}

std::string CaptureDevice::RecordingError() const {
    return source_ ? source_->Error() : "";
}

void ScanLastBlock(MeterCore& meter) {
    const int32_t lastBytes = meter.block.byteCount;
    if (lastBytes <= 0) return;
    // Silence as the detector sees it: the level the DC offset takes to zero, not a step to it.
    const auto level = static_cast<int16_t>(-meter.settings.dcOffset);
    for (int32_t at = 0; at + 2 <= lastBytes; at += 2) WriteSample(&meter.block.bytes[at], level);
    ProcessTrailingSilence(meter);
}

DrainResult CaptureDevice::Drain(MeterCore& meter) {
    DrainResult result;
    BlockRing& ring = *parts_->ring;
    // Read the wake-up count first: a block pushed after this wakes the descriptor again.
    ring.ClearWake();
    if (openPending_) {
        OnDeviceOpened();
        result.opened = true;
    }
    // Before the blocks reach the engine: the gap goes with the minute their sound begins.
    if (started_ && KindOf(openIndex_) == DeviceKind::SoundCard && ring.Readable() > 0) {
        const uint64_t bytes = blocksDelivered_ * kBlockBytes + ring.Readable();
        const uint64_t soundMs = bytes * kMsPerBlockOfSound / kBlockBytes;
        if (const uint32_t gap = gapWatch_.Look(SteadyMs(), soundMs); gap > 0)
            NoteGap(meter, gap, GapCause::Dropped);
    }
    // Asked before draining: every block of an ended source is in the ring by then.
    const bool ended = source_ && source_->Ended() && !endReported_;
    // Only the blocks waiting now: a source faster than the engine must not keep the caller
    // here for ever. Blocks that come meanwhile wake the descriptor again.
    size_t waiting = ring.Readable() / kBlockBytes;
    // Each step re-checks the device: a listener may close it (the headless minute limit).
    const auto handBack = [&ring] { ring.Consume(kBlockBytes); };
    for (; waiting > 0 && source_ && ring.Readable() >= static_cast<size_t>(kBlockBytes);
         --waiting) {
        if (tap_) tap_(ring.Front(kBlockBytes));
        if (position_)
            position_(blocksDelivered_ + 1, blocksDelivered_ + ring.Readable() / kBlockBytes);
        OnBlockFilled(meter, ring.Front(kBlockBytes), handBack);
        ++blocksDelivered_;
        ++result.blocks;
    }
    const size_t rest = ring.Readable();
    if (ended && source_ && source_->Ended() && !endReported_ && rest < kBlockBytes) {
        // An ended source's last bytes short of a block (a recording makes its last one whole).
        const auto handBackRest = [&ring, rest] { ring.Consume(rest); };
        if (rest > 0 && tap_) tap_(ring.Front(rest));
        if (rest > 0 && OnBlockFilled(meter, ring.Front(rest), handBackRest)) {
            ++blocksDelivered_;
            ++result.blocks;
        }
        if (source_) ScanLastBlock(meter);
        endReported_ = true;
        result.ended = true;
    }
    result.lossStatus = LossStatus();
    return result;
}

}  // namespace vx
