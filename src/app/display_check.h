#pragma once

namespace vx {

// Until the returned guard goes, a window system that cannot be reached (no display, a display
// that does not answer) ends the program with one line that says so and points at --headless,
// and exit code 1, instead of Qt's abort and its advice to reinstall.
class NoDisplayGuard {
  public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};

}  // namespace vx
