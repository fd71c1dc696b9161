#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

// What the writer has to tell the user: the log's status line (empty clears it) and, for the
// first failure of a file, the text of a message box (empty for none). The owner shows it once
// the batch of blocks that caused it is done, so no box opens in the middle of a block.
struct LogNotice {
    std::string status;
    std::string message;
};
using LogNoticeSink = std::function<void(const LogNotice&)>;

// The open measurement log. Each record goes to the disk at once (one unbuffered write and a
// data sync; a replay may sync in batches instead, see SyncInBatches), the file is held under an
// exclusive lock while open, and the first failing write is told to the user; later records are
// still attempted. A record a full disk cuts short is taken back; a file deleted or replaced while
// open is told and made again at its path.
class LogWriter {
  public:
    explicit LogWriter(LogNoticeSink notices = {}) : notices_(std::move(notices)) {}
    ~LogWriter() { Close(); }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Creates (or empties) the file at `path` for writing only and locks it. Fails, with the
    // system's reason in `reason`, when the file cannot be opened or another program holds it.
    bool Create(const std::string& path, std::string* reason);
    bool IsOpen() const { return fd_ >= 0; }

    // Writes the record's CP932 bytes and one zero byte; nothing when no file is open.
    void WriteLogRecord(std::string_view utf8Record);

    // Records are synced together once the oldest unsynced one is `seconds` old (looked at as
    // records are written and at FlushIfDue), and at Flush and Close: for a replay, which can be
    // run again, where a sync per record costs more than the counting. 0 (the default) syncs
    // each record as it is written.
    void SyncInBatches(double seconds) { batchSeconds_ = seconds; }
    void FlushIfDue();
    // Syncs the records written since the last sync.
    void Flush();

    // Data syncs made since the writer was made.
    int SyncCount() const { return syncs_; }

    // A write to this file failed: records are missing from it.
    bool LostRecords() const { return lostRecords_ > 0; }
    int LostRecordCount() const { return lostRecords_; }

    void Close();
    const std::string& path() const { return path_; }

    // Told of the file just opened (its descriptor), before it is locked and emptied: another
    // output of this program opened at the same file has to give way to the log.
    std::function<void(int fd)> opened;

  private:
    void ReportFailure(int error, int records = 1);
    // fdatasync; false (with `error`) when the records may not have reached the disk.
    bool Sync(int* error);
    // The open file is no longer the one the path names: deleted, or replaced by another.
    bool FileWasReplaced() const;
    // Opens the path again (appending) so that the next records reach a file the user can see.
    void ReopenReplacedFile();

    void Tell(std::string status, std::string message = {}) const {
        if (notices_) notices_({std::move(status), std::move(message)});
    }

    LogNoticeSink notices_;
    int fd_ = -1;
    int lostRecords_ = 0;
    bool replacedReported_ = false;
    std::string path_;
    double batchSeconds_ = 0;
    int unsynced_ = 0;  // records written since the last sync
    int syncs_ = 0;
    std::chrono::steady_clock::time_point firstUnsynced_{};
};

}  // namespace vx
