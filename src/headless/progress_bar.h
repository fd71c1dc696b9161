#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vx {

// " 42% [########            ] 00:25:12 / 01:00:00  5123x": how much of the recording is done,
// the sound time done and in all, and the speed as a multiple of real time (left out while
// `wallSeconds` is 0).
std::string ProgressText(int64_t doneBlocks, int64_t totalBlocks, double wallSeconds);

// "01:02:03"; hours go past 99 when they must.
std::string SoundTimeText(int64_t seconds);

// The progress of a recording on stderr when it is a terminal, redrawn in place at most four
// times a second. A line printed to the same terminal goes between Clear and Restore.
class ProgressBar {
  public:
    ProgressBar(std::FILE* out, bool enabled, int64_t totalBlocks);

    bool enabled() const { return enabled_; }
    void Update(int64_t doneBlocks);
    // Takes the bar off the line, so the next text starts at column 0.
    void Clear();
    // Shows the bar again as it was before Clear.
    void Restore();
    // Takes the bar away for good.
    void Finish() {
        Clear();
        enabled_ = false;
    }

  private:
    void Draw(int64_t doneBlocks, std::chrono::steady_clock::time_point now);

    std::FILE* out_;
    bool enabled_;
    bool shown_ = false;
    bool cleared_ = false;
    std::string text_;
    int64_t totalBlocks_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace vx
