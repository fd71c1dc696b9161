#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "log/durable_file.h"

namespace vx {

using OutputNotice = FileNotice;
using OutputNoticeSink = FileNoticeSink;

// One text file of lines beside the log: opened only when its path names a regular file of its
// own (never through a link, never blocking on a FIFO), every line written whole and synced at
// once. A line that cannot be written is counted and the first failure is told; later lines are
// still tried. Or stdout, flushed per line.
class OutputFile {
  public:
    // `what` names the file in the notices ("Data file", "Events").
    OutputFile(std::string what, OutputNoticeSink notices)
        : what_(std::move(what)), notices_(std::move(notices)) {}
    ~OutputFile() { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing at its end; `empty` first empties an existing file. False, with
    // the reason, when it cannot be had; that is told too unless the caller takes `reason`.
    bool Open(const std::string& path, bool empty, std::string* reason = nullptr);
    // Opens `path` emptied, as a measurement's own file, and writes `firstLine` (a header; its
    // line feed is added). False as Open.
    bool OpenAnew(const std::string& path, std::string_view firstLine);
    // Writes to stdout instead.
    void UseStdout();
    bool IsOpen() const { return file_.IsOpen() || stdout_; }

    // One line; `line` ends in "\n". Nothing when closed, but counted as lost when the file
    // could not be opened.
    void WriteLine(std::string_view line);
    // Lines are synced together once the oldest unsynced one is `seconds` old (looked at as
    // lines are written and at FlushIfDue), and at Close: for a replay, which can be run again.
    // 0 (the default) syncs each line as it is written.
    void SyncInBatches(double seconds) { file_.SyncInBatches(seconds); }
    void FlushIfDue();
    void Close();

    int LostLines() const { return lost_; }
    const std::string& path() const { return path_; }

    // Whether `fd` is open at the same file as this one.
    bool Holds(int fd) const;
    // Closes the file for good, telling `why`: what was to be written is lost, and counted.
    void Abandon(const std::string& why);
    // Told of the file just opened (its descriptor), before it is emptied: another output may
    // have to give way to it.
    std::function<void(int fd)> opened;

  private:
    void Fail(int error, int lines = 1);
    void Flush();

    std::string what_;
    OutputNoticeSink notices_;
    std::string path_;
    DurableFile file_;
    bool stdout_ = false;
    bool broken_ = false;  // the last Open failed: what comes is lost
    bool told_ = false;    // a message box was shown for this file
    int lost_ = 0;
};

}  // namespace vx
