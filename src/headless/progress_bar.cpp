/*
 * Draws one status line over itself on a terminal, from the blocks done and the time since
 * construction. Update limits how often Draw runs, and Draw keeps the text it showed. Clear and
 * Restore use that kept text to make room for other output and then put the same line back,
 * without working out the progress again.
 */
#include "headless/progress_bar.h"

#include <algorithm>

namespace vx {

namespace {

constexpr int kBarWidth = 20;
constexpr auto kRedrawPeriod = std::chrono::milliseconds(250);
// Turns blocks into seconds of sound: 36000 blocks are one hour.
constexpr int64_t kBlocksPerSecond = 10;

}  // namespace

// 3725 gives "01:02:05". The hours are not reduced, so 360000 gives "100:00:00".
std::string SoundTimeText(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string ProgressText(int64_t doneBlocks, int64_t totalBlocks, double wallSeconds) {
    // At least 1, so an empty recording does not divide by zero.
    const int64_t total = std::max<int64_t>(totalBlocks, 1);
    const int64_t done = std::clamp<int64_t>(doneBlocks, 0, total);
    // Rounded down, so 100 appears only when all is done. 15120 of 36000 blocks give 42 percent
    // and 8 of 20 marks (8.4 cut), at 00:25:12.
    const int percent = static_cast<int>(done * 100 / total);
    const int filled = static_cast<int>(done * kBarWidth / total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBarWidth, ' ');
    char text[160];
    std::snprintf(text, sizeof text, "%3d%% [%s] %s / %s", percent, bar.c_str(),
                  SoundTimeText(done / kBlocksPerSecond).c_str(),
                  SoundTimeText(totalBlocks / kBlocksPerSecond).c_str());
    std::string line = text;
    if (wallSeconds > 0.0) {
        const double speed = static_cast<double>(done) / kBlocksPerSecond / wallSeconds;
        std::snprintf(text, sizeof text, "  %.0fx", speed);
        line += text;
    }
    return line;
}

// lastDraw_ starts one period in the past so that the first Update draws at once. It is computed
// from start_, which must therefore stay declared before it.
ProgressBar::ProgressBar(std::FILE* out, bool enabled, int64_t totalBlocks)
    : out_(out),
      enabled_(enabled && out != nullptr),
      totalBlocks_(totalBlocks),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_ - kRedrawPeriod) {}

void ProgressBar::Update(int64_t doneBlocks) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < kRedrawPeriod) return;
    Draw(doneBlocks, now);
}

void ProgressBar::Draw(int64_t doneBlocks, std::chrono::steady_clock::time_point now) {
    lastDraw_ = now;
    const double wall = std::chrono::duration<double>(now - start_).count();
    text_ = ProgressText(doneBlocks, totalBlocks_, wall);
    // Carriage return and erase-to-end-of-line: the bar is redrawn over itself.
    std::fprintf(out_, "\r%s\033[K", text_.c_str());
    std::fflush(out_);
    shown_ = true;
    cleared_ = false;
}

void ProgressBar::Clear() {
    if (!enabled_ || !shown_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    shown_ = false;
    cleared_ = true;
}

void ProgressBar::Restore() {
    // Acts only on a bar that Clear took off; if Draw ran in between, the newer bar stays.
    if (!enabled_ || !cleared_) return;
    std::fprintf(out_, "\r%s\033[K", text_.c_str());
    std::fflush(out_);
    shown_ = true;
    cleared_ = false;
}

}  // namespace vx
