// Bytes as a recording file: libsndfile's readers, our conversion to 11025 Hz 16-bit stereo and
// the cutting into blocks.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "capture/recording_reader.h"
#include "engine/capture_format.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "recording fuzz: %s\n", what);
    std::abort();
}

// The input as a file without touching the disk.
class MemoryFile {
  public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("recording", MFD_CLOEXEC)) {
        Check(fd_ >= 0, "memfd_create failed");
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd_, data + done, size - done);
            Check(n > 0, "write to memfd failed");
            done += static_cast<size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    const std::string& path() const { return path_; }

  private:
    int fd_;
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MemoryFile file(data, size);
    std::string error;
    const std::unique_ptr<vx::RecordingReader> reader =
        vx::RecordingReader::Open(file.path(), &error);
    if (!reader) {
        Check(!error.empty(), "a refused recording without a reason");
        return 0;
    }
    Check(error.empty(), "an opened recording with an error");
    Check(reader->TotalBytes() > 0, "an opened recording of no length");
    Check(reader->Source().channels >= 1 && reader->Source().sampleRate >= 1,
          "an opened recording with no channels or no rate");

    // Every block is whole (the last one made up with silence); the file's bytes add up to the
    // stated length unless a read error ended the recording early, and then the error says so.
    vx::CaptureBlock block;
    int64_t bytes = 0;
    int64_t blocks = 0;
    bool paddedSeen = false;
    const int64_t limit = reader->TotalBlocks() + 1;
    while (reader->NextBlock(block)) {
        Check(block.byteCount == vx::kBlockBytes, "a block that is not whole");
        Check(!paddedSeen, "a padded block before the last");
        bytes += block.byteCount;
        ++blocks;
        Check(blocks <= limit, "more blocks than the recording's length");
        const int64_t padding = bytes - reader->BytesRead();
        Check(padding >= 0 && padding < vx::kBlockBytes, "BytesRead disagrees with the blocks");
        paddedSeen = padding > 0;
    }
    Check(block.byteCount == 0, "the end reported with bytes in the block");
    Check(reader->AtEnd(), "no more blocks but not at the end");
    Check(reader->BlocksRead() == blocks, "BlocksRead disagrees with the blocks");
    if (reader->Error().empty()) {
        Check(reader->BytesRead() == reader->TotalBytes(),
              "the blocks fall short of the length without an error");
    } else {
        Check(reader->BytesRead() <= reader->TotalBytes(),
              "a failed read delivered more than the length");
    }
    Check(!reader->NextBlock(block) && block.byteCount == 0, "a block after the end");
    return 0;
}
