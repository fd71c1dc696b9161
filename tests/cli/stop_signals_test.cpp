#include "cli/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace vx {

namespace {

class StopSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalsTest, TurnsTheSignalIntoAStopRequest) {
    struct sigaction before {};
    sigaction(GetParam(), nullptr, &before);
    {
        StopSignals signals;
        EXPECT_EQ(StopSignals::Requested(), 0);
        pollfd fd{signals.Fd(), POLLIN, 0};
        EXPECT_EQ(::poll(&fd, 1, 0), 0);
        // The process goes on: the handler only takes note.
        ASSERT_EQ(std::raise(GetParam()), 0);
        EXPECT_EQ(StopSignals::Requested(), GetParam());
        EXPECT_EQ(::poll(&fd, 1, 1000), 1);
        // A second signal does not overwrite the first.
        std::raise(GetParam() == SIGINT ? SIGTERM : SIGINT);
        EXPECT_EQ(StopSignals::Requested(), GetParam());
        // A closed stdout pipe must not end the run.
        ASSERT_EQ(std::raise(SIGPIPE), 0);
    }
    struct sigaction after {};
    sigaction(GetParam(), nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

}  // namespace

}  // namespace vx
