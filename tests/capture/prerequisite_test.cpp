// A missing sound-system prerequisite skips a test on a developer's machine and fails it under
// CI, where a skip would show a broken setup as green.
#include "support/prerequisite.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vx::test {
namespace {

void NeedsWhatIsMissing() {
    VX_SKIP_UNLESS(false, "no alsa.conf");
    ADD_FAILURE() << "went on without its prerequisite";
}

void NeedsWhatIsThere(bool* ranOn) {
    VX_SKIP_UNLESS(true, "no alsa.conf");
    *ranOn = true;
}

// Sets CI for its lifetime (or removes it), then puts back what was there.
class CiVariable {
  public:
    explicit CiVariable(const char* value) {
        if (const char* old = std::getenv("CI")) old_ = old;
        if (value)
            ::setenv("CI", value, 1);
        else
            ::unsetenv("CI");
    }
    ~CiVariable() {
        if (old_)
            ::setenv("CI", old_->c_str(), 1);
        else
            ::unsetenv("CI");
    }

  private:
    std::optional<std::string> old_;
};

struct CiCase {
    const char* value;  // nullptr: not set
    bool fails;
};

class Prerequisite : public ::testing::TestWithParam<CiCase> {};

TEST_P(Prerequisite, MissingSkipsOutsideCiAndFailsUnderIt) {
    const CiVariable ci(GetParam().value);
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        NeedsWhatIsMissing();
    }
    ASSERT_EQ(results.size(), 1);
    const ::testing::TestPartResult& r = results.GetTestPartResult(0);
    EXPECT_EQ(r.fatally_failed(), GetParam().fails);
    EXPECT_EQ(r.skipped(), !GetParam().fails);
    EXPECT_NE(std::string(r.message()).find("no alsa.conf"), std::string::npos) << r.message();

    bool ranOn = false;
    NeedsWhatIsThere(&ranOn);
    EXPECT_TRUE(ranOn);
}

INSTANTIATE_TEST_SUITE_P(Cases, Prerequisite,
                         ::testing::Values(CiCase{nullptr, false}, CiCase{"", false},
                                           CiCase{"0", false}, CiCase{"false", false},
                                           CiCase{"1", true}, CiCase{"true", true}));

}  // namespace
}  // namespace vx::test
