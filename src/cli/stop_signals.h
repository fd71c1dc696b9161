#pragma once

namespace vx {

// SIGINT, SIGTERM and SIGHUP ask the run to stop after the current block instead of ending the
// process, so the Stop summary is always written; SIGPIPE is ignored, so a closed stdout cannot
// end the run either. A self-pipe lets a poll loop wake up on a request. One instance at a time;
// the previous handlers come back when it goes.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop was requested.
    int Fd() const { return pipe_[0]; }
    // The signal that asked to stop, 0 while none did.
    static int Requested();

  private:
    int pipe_[2] = {-1, -1};
};

}  // namespace vx
