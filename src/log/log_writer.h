#pragma once

#include <string>
#include <string_view>

#include "log/durable_file.h"

namespace vx {

using LogNotice = FileNotice;
using LogNoticeSink = FileNoticeSink;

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
    bool IsOpen() const { return file_.IsOpen(); }

    // Writes the record's CP932 bytes and one zero byte; nothing when no file is open.
    void WriteLogRecord(std::string_view utf8Record);

    // Records are synced together once the oldest unsynced one is `seconds` old (looked at as
    // records are written and at FlushIfDue), and at Flush and Close: for a replay, which can be
    // run again, where a sync per record costs more than the counting. 0 (the default) syncs
    // each record as it is written.
    void SyncInBatches(double seconds) { file_.SyncInBatches(seconds); }
    void FlushIfDue();
    // Syncs the records written since the last sync.
    void Flush();

    // Data syncs made since the writer was made.
    int SyncCount() const { return file_.SyncCount(); }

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
    // The open file is no longer the one the path names: deleted, or replaced by another.
    bool FileWasReplaced() const;
    // Opens the path again (appending) so that the next records reach a file the user can see.
    void ReopenReplacedFile();

    void Tell(std::string status, std::string message = {}) const {
        if (notices_) notices_({std::move(status), std::move(message)});
    }

    LogNoticeSink notices_;
    DurableFile file_;
    int lostRecords_ = 0;
    bool replacedReported_ = false;
    std::string path_;
};

}  // namespace vx
