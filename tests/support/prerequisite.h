#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace vx::test {

// Under CI (the environment variable CI set, as .ci/run sets it) scripts/setup has installed
// every component the tests use: one missing there is a broken setup, not a reason to skip.
inline bool InCi() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string_view value(ci);
    return !value.empty() && value != "0" && value != "false";
}

}  // namespace vx::test

// Skips the test, saying `why`, when `present` is false; under CI the test fails instead.
#define VX_SKIP_UNLESS(present, why)                                             \
    do {                                                                         \
        if (!(present)) {                                                        \
            if (::vx::test::InCi()) GTEST_FAIL() << "missing under CI: " << why; \
            GTEST_SKIP() << why;                                                 \
        }                                                                        \
    } while (0)
