#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

// What a file written for the user has to tell: its status line (empty clears it) and, for its
// first failure, the text of a message box (empty for none). The owner shows it once the batch
// of blocks that caused it is done, so no box opens in the middle of a block. The log and every
// output file tell the same way.
struct FileNotice {
    std::string status;
    std::string message;
};
using FileNoticeSink = std::function<void(const FileNotice&)>;

// The durable append the log and the output files share: every piece goes to the end of the
// file whole (a piece a full disk cuts short is taken back) and reaches the disk at once, or in
// batches once the oldest unsynced piece is old enough (a replay, which can be run again). The
// owner opens the file and decides what a failure means; pieces that may be lost are counted
// for it.
class DurableFile {
  public:
    DurableFile() = default;
    ~DurableFile() { Close(); }
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Takes an open descriptor; the one held before is closed unsynced (Flush it first).
    void Adopt(int fd);
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Writes `bytes` at the end of the file, whole; false, with `error`, when it cannot be, and
    // then the file is as it was before.
    bool AppendWhole(std::string_view bytes, int* error);
    // A piece reached the file: it is synced now or with its batch.
    void Written();

    // 0 (the default) syncs every piece at Written.
    void SyncInBatches(double seconds) { batchSeconds_ = seconds; }
    // Syncs when the batch is due (always without batches); Flush syncs what is unsynced. Both
    // give the number of pieces the failing sync may have lost (0: none), with `error`.
    int FlushIfDue(int* error);
    int Flush(int* error);
    int SyncCount() const { return syncs_; }

    // Closes without syncing: Flush first to know what was lost.
    void Close();

  private:
    int fd_ = -1;
    double batchSeconds_ = 0;
    int unsynced_ = 0;
    int syncs_ = 0;
    std::chrono::steady_clock::time_point firstUnsynced_{};
};

}  // namespace vx
