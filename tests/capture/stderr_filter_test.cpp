/*
 * Checks that IsSoundLibraryLine picks out the sound libraries' own messages and lets the
 * program's lines through.
 */
#include "capture/stderr_filter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vx {
namespace {

struct LineCase {
    const char* line;
    bool dropped;
};

class SoundLibraryLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(SoundLibraryLines, OnlyTheLibrariesOwnLinesAreKeptBack) {
    const char* line = GetParam().line;
    // The length is passed apart from the text and leaves out the closing zero.
    EXPECT_EQ(IsSoundLibraryLine(line, std::strlen(line)), GetParam().dropped) << line;
}

// Where the text stands matters: an Expression failure behind the program's own prefix gets
// through, as do an Expression line without a failure and an empty line.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundLibraryLines,
    ::testing::Values(
        LineCase{"Expression 'alsa_snd_pcm_poll_descriptors_revents( self->pcm, pfds, self->nfds, "
                 "&revents )' failed in 'src/hostapi/alsa/pa_linux_alsa.c', line: 3665",
                 true},
        LineCase{"Expression 'r' failed in 'src/hostapi/alsa/pa_linux_alsa.c', line: 2097", true},
        LineCase{"ALSA lib pcm.c:8570:(snd_pcm_recover) overrun occurred", true},
        LineCase{"vextrion: Input device lost: mon48 — no sound for 3.0 s", false},
        LineCase{"vextrion: Expression 'x' failed in 'y'", false},
        LineCase{"Expression 'x' was fine", false}, LineCase{"", false}));

}  // namespace
}  // namespace vx
