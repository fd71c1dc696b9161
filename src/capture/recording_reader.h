#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/capture_format.h"

namespace vx {

// What the file holds before conversion.
struct RecordingFormat {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    std::string encoding;   // e.g. "16-bit PCM", "8-bit PCM", "32-bit float"
    std::string container;  // e.g. "WAV", "FLAC"
    int64_t frames = 0;     // frames in the file, at its own rate
    int32_t step = 1;       // its smallest step, in 16-bit units: 256 for 8-bit PCM
};

// A recording read through libsndfile as the device's byte stream: 11025 Hz 16-bit stereo,
// converted when the file is anything else, cut into 4410-byte blocks. It does no pacing: the
// caller decides when to pull the next block.
class RecordingReader {
  public:
    // Null with `error` naming the file and the reason when it cannot be used.
    static std::unique_ptr<RecordingReader> Open(const std::string& path, std::string* error);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // The next block: always kBlockBytes bytes, the last one made up with silence. False
    // (byteCount 0) at the end or after a read error. BytesRead counts only the file's bytes.
    bool NextBlock(CaptureBlock& block);
    // The same block without its copy: a view of the reader's own buffer, valid until the next
    // call; empty at the end or after a read error.
    std::span<const uint8_t> NextBlockBytes();

    bool AtEnd() const;
    // A read error that ended the recording early, naming the file; empty otherwise.
    const std::string& Error() const;

    // Position in the converted stream.
    int64_t BlocksRead() const;
    int64_t BytesRead() const;
    int64_t FramesRead() const { return BytesRead() / kBlockAlign; }
    // Length of the converted stream.
    int64_t TotalBytes() const;
    int64_t TotalFrames() const { return TotalBytes() / kBlockAlign; }
    int64_t TotalBlocks() const { return (TotalBytes() + kBlockBytes - 1) / kBlockBytes; }
    double DurationSeconds() const { return static_cast<double>(TotalFrames()) / kSampleRate; }

    const std::string& Path() const;
    const RecordingFormat& Source() const;
    // Whether the file needed converting, and one line saying how ("" when not).
    bool Converted() const;
    const std::string& ConversionNote() const;

    struct Impl;

  private:
    explicit RecordingReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vx
