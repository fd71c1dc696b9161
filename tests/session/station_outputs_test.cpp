/*
 * Checks that a station calls its attached outputs once after each batch, in the order they were
 * added, and no longer calls one that has been removed.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/meter_station.h"
#include "support/meter_fixture.h"

namespace vx {
namespace {

// Writes its name into a shared trace at each look.
struct TracedOutput final : StationOutput {
    TracedOutput(std::string n, std::string& t) : name(std::move(n)), trace(t) {}
    void AfterBlocks() override { trace += name; }
    std::string name;
    // A reference, so that several outputs append to one string; that string must be declared
    // before them and outlive them.
    std::string& trace;
};

using StationOutputs = test::MeterTest;

TEST_F(StationOutputs, EachLooksAfterEveryBatchInTheOrderAttachedUntilRemoved) {
    std::string trace;
    TracedOutput fleet("F", trace), uploads("U", trace), check("C", trace);
    station.AfterBlocks();
    EXPECT_EQ(trace, "");
    station.AddOutput(&fleet);
    station.AddOutput(&uploads);
    station.AddOutput(&check);
    station.AfterBlocks();
    station.AfterBlocks();
    EXPECT_EQ(trace, "FUCFUC");
    station.RemoveOutput(&uploads);
    station.AfterBlocks();
    EXPECT_EQ(trace, "FUCFUCFC");
}

}  // namespace
}  // namespace vx
