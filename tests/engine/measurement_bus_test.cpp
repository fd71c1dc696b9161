#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/measurement_events.h"

namespace vx {
namespace {

// Writes its name into a shared journal for every event it hears.
class Journal final : public MeasurementListener {
  public:
    Journal(std::string name, std::vector<std::string>& out) : name_(std::move(name)), out_(out) {}
    void OnMinuteClosed(const MinuteClosed& e) override {
        out_.push_back(name_ + ":minute" + std::to_string(e.number));
    }
    void OnAlarm(const AlarmRaised&) override { out_.push_back(name_ + ":alarm"); }

  private:
    std::string name_;
    std::vector<std::string>& out_;
};

TEST(MeasurementBus, CallsTheFixedSlotsFirstThenTheAdditionsInTheirOrder) {
    std::vector<std::string> heard;
    Journal panel("panel", heard), log("log", heard), graph("graph", heard), csv("csv", heard),
        json("json", heard);
    MeasurementBus bus;
    // Attached out of order on purpose: the slots decide, not the attaching.
    bus.AttachAddition(&csv);
    bus.Attach(ListenerSlot::TrendGraph, &graph);
    bus.AttachAddition(&json);
    bus.Attach(ListenerSlot::Presenter, &panel);
    bus.Attach(ListenerSlot::Log, &log);

    MinuteClosed minute;
    minute.number = 3;
    bus.Publish(minute);
    bus.Publish(AlarmRaised{});
    EXPECT_EQ(heard,
              (std::vector<std::string>{"panel:minute3", "log:minute3", "graph:minute3",
                                        "csv:minute3", "json:minute3", "panel:alarm", "log:alarm",
                                        "graph:alarm", "csv:alarm", "json:alarm"}));
}

TEST(MeasurementBus, ADetachedListenerHearsNothingAndEmptySlotsAreSkipped) {
    std::vector<std::string> heard;
    Journal log("log", heard), csv("csv", heard);
    MeasurementBus bus;
    bus.Attach(ListenerSlot::Log, &log);
    bus.AttachAddition(&csv);
    bus.Detach(&log);
    bus.Publish(MinuteClosed{});
    // The default handlers of the other events do nothing.
    bus.Publish(BlockScanned{});
    bus.Publish(SummaryWritten{});
    EXPECT_EQ(heard, (std::vector<std::string>{"csv:minute0"}));
}

TEST(DetectorDeadTime, CountsThePulseFrameAndTheSkippedFrames) {
    // Pulse 0.5 ms: 5 dead frames; Tone 30 ms: 330 dead frames.
    EXPECT_DOUBLE_EQ(DetectorDeadTimeSeconds(5), 6.0 / 11025.0);
    EXPECT_DOUBLE_EQ(DetectorDeadTimeSeconds(330), 331.0 / 11025.0);
    EXPECT_DOUBLE_EQ(DetectorDeadTimeSeconds(0), 1.0 / 11025.0);
}

}  // namespace
}  // namespace vx
