#include <gtest/gtest.h>

#include "capture/capture_device.h"
#include "support/meter_fixture.h"

namespace vx {
namespace {

TEST(OpenFailure, MessageText) {
    EXPECT_EQ(OpenFailureMessage(), "Fail to open Wave In device. (400)");
}

}  // namespace
}  // namespace vx
