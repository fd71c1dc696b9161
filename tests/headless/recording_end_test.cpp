// The end of a recording through the real program: the last block, whole or cut short, is
// counted like every other, and a compressed file whose stated length is only an estimate ends
// where its sound ends.
#include <sndfile.h>

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "click_recording.h"
#include "log/cp932.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

constexpr int kRate = 11025;

int64_t Frame(double seconds) {
    return std::llround(seconds * kRate);
}

// The count of the "total" line of a run's report; -1 without one.
int64_t TotalCount(const std::string& out) {
    const std::vector<std::string> totals = LinesOfKind(out, "total");
    if (totals.size() != 1) return -1;
    return std::stoll(totals[0].substr(totals[0].find("total ") + 6));
}

// A recording whose length is not a whole number of blocks, with one click near its end.
struct LastBlockCase {
    const char* name;
    double seconds;
    double clickAt;
    bool fast;
};

class LastBlock : public ::testing::TestWithParam<LastBlockCase> {};

TEST_P(LastBlock, ItsClickIsCountedOnce) {
    const LastBlockCase& c = GetParam();
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(wav, Frame(c.seconds), {Frame(c.clickAt)}));
    std::vector<std::string> args{"--headless", "--input", wav, "--data-dir", folder.path()};
    if (c.fast) args.insert(args.begin() + 1, "--fast");
    const ChildResult r = RunVextrion(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TotalCount(r.out), 1) << r.out;
}

// Blocks are 0.1 s: 2.05 s is 20 whole blocks and half of one more. A click in the block before
// the short one was lost, one two blocks before it was counted twice.
INSTANTIATE_TEST_SUITE_P(Cases, LastBlock,
                         ::testing::Values(LastBlockCase{"in_the_block_before", 2.05, 1.95, true},
                                           LastBlockCase{"two_blocks_before", 2.05, 1.82, true},
                                           LastBlockCase{"in_the_short_block", 2.05, 2.02, true},
                                           LastBlockCase{"whole_blocks", 2.0, 1.95, true},
                                           LastBlockCase{"paced_block_before", 2.05, 1.95, false},
                                           LastBlockCase{"paced_two_before", 2.05, 1.82, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The length of the first frame of an MPEG-2 or 2.5 Layer III stream (what libsndfile writes at
// 11025 Hz); 0 when the bytes do not start with one.
size_t FirstFrameLength(const std::string& mp3) {
    if (mp3.size() < 4 || static_cast<unsigned char>(mp3[0]) != 0xFF) return 0;
    const auto b1 = static_cast<unsigned char>(mp3[1]);
    const auto b2 = static_cast<unsigned char>(mp3[2]);
    if ((b1 & 0xE0) != 0xE0 || ((b1 >> 1) & 3) != 1 || ((b1 >> 3) & 3) == 3) return 0;
    static constexpr int kKbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const bool mpeg25 = ((b1 >> 3) & 3) == 0;
    static constexpr int kRates2[] = {22050, 24000, 16000};
    static constexpr int kRates25[] = {11025, 12000, 8000};
    const int bitrate = (b2 >> 4) < 15 ? kKbps[b2 >> 4] : 0;
    const int rateIndex = (b2 >> 2) & 3;
    if (bitrate == 0 || rateIndex == 3) return 0;
    const int rate = mpeg25 ? kRates25[rateIndex] : kRates2[rateIndex];
    return static_cast<size_t>(72000 * bitrate / rate + ((b2 >> 1) & 1));
}

// An MP3 as many players and taggers leave it: no length header (its first frame taken away),
// an ID3v2 tag in front. libsndfile then states far more frames than the file decodes to.
bool WriteTaggedMp3(const std::string& path, int64_t frames, const std::vector<int64_t>& clicks) {
    const std::string plain = path + ".plain";
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(plain.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    // Tone bursts of 20 ms (1 kHz at 60 %), which the lossy coding keeps; shorts would go
    // through the encoder wrongly in this libsndfile.
    std::vector<float> samples(static_cast<size_t>(frames) * 2, 0.0f);
    for (int64_t at : clicks)
        for (int64_t i = 0; i < kRate / 50 && at + i < frames; ++i) {
            const auto v = static_cast<float>(
                0.6 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / kRate));
            samples[static_cast<size_t>(at + i) * 2] =
                samples[static_cast<size_t>(at + i) * 2 + 1] = v;
        }
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    const std::string bytes = ReadBytes(plain);
    std::remove(plain.c_str());
    const size_t first = FirstFrameLength(bytes);
    if (!written || first == 0 || first >= bytes.size()) return false;

    constexpr uint32_t kTagBytes = 20000;
    std::string tag = std::string("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((kTagBytes >> shift) & 0x7F);
    const std::string title = std::string("TIT2\0\0\0\x05\0\0\0", 11) + "Test";
    tag += title + std::string(kTagBytes - title.size(), '\0');
    std::ofstream(path, std::ios::binary) << tag << bytes.substr(first);
    return true;
}

TEST(CompressedRecording, AnMp3ThatDecodesShortOfItsStatedLengthEndsWithoutAnError) {
    TempFolder folder;
    const std::string mp3 = folder / "tagged.mp3";
    ASSERT_TRUE(WriteTaggedMp3(mp3, Frame(3.0), {Frame(0.5), Frame(1.5), Frame(2.5)}));
    SF_INFO info{};
    SNDFILE* file = sf_open(mp3.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    ASSERT_GT(info.frames, Frame(4.0)) << "libsndfile no longer overstates; the case is gone";

    // A dead time of 50 ms: each burst counts once.
    std::ofstream(folder / "tagged.m.ini", std::ios::binary)
        << ToCp932("[SETTING]\r\nパルス不感時間[μsec]=50000\r\n");
    const ChildResult r =
        RunVextrion({"--headless", "--fast", "--input", mp3, "--data-dir", folder.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("could not be read to its end"), std::string::npos) << r.err;
    EXPECT_EQ(TotalCount(r.out), 3) << r.out;
}

}  // namespace

}  // namespace vx::test
