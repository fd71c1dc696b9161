#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "capture/gap_watch.h"
#include "engine/meter.h"

namespace vx {

inline constexpr const char* kOpenFailureText = "Fail to open Wave In device.";
inline constexpr int kOpenFailureCode = 400;

// "Fail to open Wave In device. (400)": the text of the open-failure message box.
std::string OpenFailureMessage();

// A second of sound: well inside the ring, and far from the stall limit.
inline constexpr int32_t kMaxBatchBlocks = 10;

enum class DeviceKind { SoundCard, Simulator, Recording, None };

struct CaptureOptions {
    bool listSoundCards = true;  // false: PortAudio is never touched
    // The sound cards are listed by a child process while the caller goes on (see
    // PortAudioHost); only where no other thread runs yet.
    bool listInChild = false;
    bool hideSimulator = false;  // VX_HIDE_SIMULATOR=1 hides it as well
    double simulatorCpm = 30.0;  // VX_SIM_CPM overrides when it holds a positive number
    uint64_t simulatorSeed = 0;  // 0: a fresh seed from the system
    // Blocks a live device hands over at a time (1 to kMaxBatchBlocks). A window shows each
    // block as it comes; a run without one takes them a few at a time and wakes that much less
    // often.
    int32_t batchBlocks = 1;
};

// `options` with VX_HIDE_SIMULATOR and VX_SIM_CPM applied.
CaptureOptions CaptureOptionsFromEnvironment(CaptureOptions options = {});

// Samples the engine never saw. Sound cards only; a paced source cannot overrun.
struct CaptureStats {
    uint64_t blocksDelivered = 0;  // blocks passed to the engine since the open
    uint64_t bytesLost = 0;        // dropped because the ring was full
    uint64_t blocksLost = 0;       // `bytesLost` in blocks, rounded up
    uint64_t inputOverflows = 0;   // callbacks PortAudio flagged with an input overflow
    // Sound lost before it reached the program, over the device layer's life (reopens too).
    uint64_t soundGaps = 0;
    uint64_t gapMs = 0;

    bool AnyLoss() const { return bytesLost != 0 || inputOverflows != 0 || soundGaps != 0; }
    bool operator==(const CaptureStats&) const = default;
};

// The status line's text for the losses; empty when nothing was lost.
std::string LostSamplesText(const CaptureStats& stats);

struct DrainResult {
    bool opened = false;  // OnDeviceOpened ran in this drain: recording has started
    int32_t blocks = 0;   // blocks that reached the engine
    bool ended = false;   // the recording has been delivered to its end (reported once)
    // The losses changed since the last drain: the status line's new text (empty clears it).
    std::optional<std::string> lossStatus;
};

// The buffers and the history, zero-filled, as at startup and at every reopen; also forgets a
// dead time that was still running on the old device.
void PrepareCapture(MeterCore& meter);

// One filled buffer: 0 bytes is handed back and dropped; otherwise the bytes are copied into
// `meter.block`, the buffer is handed back, and the block is counted, conditioned and scanned.
// Returns whether the block reached the engine.
bool OnBlockFilled(MeterCore& meter, std::span<const uint8_t> filled,
                   const std::function<void()>& handBack);

// The detector scans one block behind capture: after a recording's last block, one silent block
// of the same length lets that block be scanned too, so none of its clicks is lost. It is no
// sound of the recording: the minute does not count it.
void ScanLastBlock(MeterCore& meter);

class CaptureSource;

// The device layer: sound cards through PortAudio (in PortAudio's order), then the simulated
// tube, then the recording file if one is selected. Blocks are produced off the GUI thread and
// wait in a ring; `EventFd` turns readable when some wait, and `Drain` hands them to the engine
// on the caller's thread. Not thread-safe: every call comes from the GUI thread.
class CaptureDevice {
  public:
    CaptureDevice();  // options from the environment
    explicit CaptureDevice(const CaptureOptions& options);
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    uint32_t DeviceCount() const;
    // Empty for an index beyond the list.
    std::string DeviceName(int32_t index) const;
    DeviceKind KindOf(int32_t index) const;
    // -1 when the simulator is hidden.
    int32_t SimulatorIndex() const;
    // Lists the sound cards anew (the settings dialog counts them again); only while closed.
    void RefreshDevices();
    // Lets PortAudio go and keeps the list: the next open of a sound card finds the devices anew
    // (a sound server that restarted), under the numbers listed; only while closed.
    void ReleaseSoundSystem();

    // Lists `path` as the last input device (`--input FILE`: select it, then open
    // RecordingIndex()); an empty path removes it.
    void SelectRecording(const std::string& path);
    // -1 when no recording is selected.
    int32_t RecordingIndex() const;

    // Opens device `index` for 11025 Hz 16-bit stereo. On failure the caller shows
    // OpenFailureMessage(); LastOpenError() says why (for a recording: the file and the reason).
    bool OpenDevice(int32_t index);
    const std::string& LastOpenError() const { return lastOpenError_; }
    // For an opened recording that is not 11025 Hz 16-bit stereo: one line saying how it is
    // converted, to be shown once. Empty otherwise.
    const std::string& ConversionNote() const { return conversionNote_; }

    // Starts recording. Drain calls it for the open notification; calling it again does nothing.
    void OnDeviceOpened();

    // Readable while blocks, the open notification or a recording's end wait; the same
    // descriptor for the device's whole life.
    int EventFd() const { return eventFd_; }

    // Runs the open notification, then OnBlockFilled for every waiting whole block in order;
    // shows the losses through `meter.window` when they change.
    DrainResult Drain(MeterCore& meter);

    // Sees every block as the device gave it, before the engine conditions it (a listen that
    // looks at the raw sound); an empty one sees nothing.
    using BlockTap = std::function<void(std::span<const uint8_t>)>;
    void SetBlockTap(BlockTap tap) { tap_ = std::move(tap); }

    // Told before each block reaches the engine: its number since the open (the first is 1)
    // and the whole blocks received so far, so that blocks that came together can each be
    // dated by their own sound.
    using BlockPosition = std::function<void(uint64_t block, uint64_t received)>;
    void SetBlockPosition(BlockPosition position) { position_ = std::move(position); }

    // Closes the device, prepares the buffers and the history anew and opens device `index`;
    // no sample of the old device reaches the engine after this.
    bool ReopenDevice(MeterCore& meter, int32_t index);
    // False when the sound system did not let the device go within kStreamCloseDeadline: it is
    // left to it, and no sound card opens again in this process.
    bool CloseDevice();

    // A gap seen outside the device layer (the device lost and opened again): noted as
    // NoteSoundGap does, and counted in Stats().
    void NoteGap(MeterCore& meter, uint32_t gapMs, GapCause cause);

    // The opened sound card goes through a PulseAudio server (ALSA's pulse plugin): the server
    // may move the stream to another source (a headset plugged in) without telling the program.
    bool ThroughPulseAudio() const;

    bool IsOpen() const;
    int32_t OpenIndex() const { return openIndex_; }
    CaptureStats Stats() const;
    // The opened recording has been delivered to its end (or a read error ended it early).
    bool RecordingEnded() const;
    // A read error that ended the recording early, naming the file; empty otherwise.
    std::string RecordingError() const;

  private:
    struct Parts;
    int32_t CardCount() const;
    std::optional<std::string> LossStatus();

    CaptureOptions options_;
    std::unique_ptr<Parts> parts_;
    std::string recordingPath_;
    std::unique_ptr<CaptureSource> source_;
    std::string lastOpenError_;
    std::string conversionNote_;
    int eventFd_ = -1;
    int32_t openIndex_ = -1;
    bool openPending_ = false;
    bool started_ = false;
    bool endReported_ = false;
    CaptureStats shownStats_;
    uint64_t blocksDelivered_ = 0;
    GapWatch gapWatch_;
    uint64_t soundGaps_ = 0;
    uint64_t gapMs_ = 0;
    BlockTap tap_;
    BlockPosition position_;
};

}  // namespace vx
