#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vx {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread: the handler only writes the
// signal number into a pipe, and a socket notifier reads it in the event loop. The newest
// bridge receives the signals.
class SignalBridge {
  public:
    explicit SignalBridge(std::function<void(int signal)> onSignal);
    ~SignalBridge();
    SignalBridge(const SignalBridge&) = delete;
    SignalBridge& operator=(const SignalBridge&) = delete;

    bool ok() const { return readFd_ >= 0; }
    // Gives the signals back their default action: once the program is closing, another one
    // ends it at once.
    void Disarm();

  private:
    void Read();

    std::function<void(int)> onSignal_;
    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vx
