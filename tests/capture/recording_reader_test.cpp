#include "capture/recording_reader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "capture_fixtures.h"

namespace vx {
namespace {

// Every block of the recording, in order.
std::vector<CaptureBlock> ReadAll(RecordingReader& reader) {
    std::vector<CaptureBlock> blocks;
    CaptureBlock b;
    while (reader.NextBlock(b)) blocks.push_back(b);
    return blocks;
}

// The byte stream the blocks make together.
std::vector<uint8_t> Joined(const std::vector<CaptureBlock>& blocks) {
    std::vector<uint8_t> bytes;
    for (const CaptureBlock& b : blocks) {
        bytes.insert(bytes.end(), b.bytes.begin(), b.bytes.begin() + b.byteCount);
    }
    return bytes;
}

class Recording : public ::testing::Test {
  protected:
    test::ScratchFolder folder;
};

TEST_F(Recording, NativeFormatIsUsedAsItStandsAndCutInto4410ByteBlocks) {
    constexpr int kFrames = 3000;
    std::vector<int16_t> samples;
    for (int i = 0; i < kFrames; ++i) {
        samples.push_back(static_cast<int16_t>(i * 7));
        samples.push_back(static_cast<int16_t>(-i * 3 - 1));
    }
    const std::string path = folder.File("native.wav");
    test::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2, samples);

    std::string error;
    auto reader = RecordingReader::Open(path, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->Converted());
    EXPECT_EQ(reader->ConversionNote(), "");
    EXPECT_EQ(reader->TotalBytes(), kFrames * 4);
    EXPECT_EQ(reader->TotalBlocks(), 3);
    EXPECT_EQ(reader->Source().sampleRate, kSampleRate);

    const auto blocks = ReadAll(*reader);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].byteCount, kBlockBytes);
    EXPECT_EQ(blocks[1].byteCount, kBlockBytes);
    // The last block is made up to a whole one with its last frame.
    EXPECT_EQ(blocks[2].byteCount, kBlockBytes);
    // Half a frame into the stream: the second block begins on frame 1102's right sample.
    EXPECT_EQ(ReadSample(&blocks[1].bytes[0]), -1102 * 3 - 1);
    EXPECT_EQ(ReadSample(&blocks[1].bytes[2]), 1103 * 7);

    std::vector<uint8_t> expected(3 * kBlockBytes, 0);
    for (size_t i = 0; i < expected.size() / 2; ++i)
        WriteSample(&expected[i * 2],
                    i < samples.size() ? samples[i] : samples[samples.size() - 2 + i % 2]);
    EXPECT_EQ(Joined(blocks), expected);
    EXPECT_EQ(reader->BlocksRead(), 3);
    EXPECT_EQ(reader->FramesRead(), kFrames);
}

// A file already 11025 Hz 16-bit stereo is read as it stands, whatever its container and byte
// order: the little-endian ones are taken straight from the file, the others sample by sample,
// and the stream is the same. 45 blocks and a part, so that reads of many blocks meet a block
// cut in half (a block starts on a right-hand sample) and the end falls inside a read.
struct NativeCase {
    const char* name;
    int format;
};

class NativeContainers : public ::testing::TestWithParam<NativeCase> {
  protected:
    test::ScratchFolder folder;
};

TEST_P(NativeContainers, GiveTheFileSamplesInOrder) {
    constexpr int kFrames = 45 * kBlockBytes / kBlockAlign + 777;
    std::vector<int16_t> samples;
    for (int i = 0; i < kFrames; ++i) {
        samples.push_back(static_cast<int16_t>(i * 13 - 20000));
        samples.push_back(static_cast<int16_t>(-(i % 3001) * 7));
    }
    const std::string path = folder.File(GetParam().name);
    test::WriteShorts(path, GetParam().format, kSampleRate, 2, samples);

    auto reader = RecordingReader::Open(path, nullptr);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->Converted());
    std::vector<uint8_t> bytes;
    int64_t blocks = 0;
    for (std::span<const uint8_t> b = reader->NextBlockBytes(); !b.empty();
         b = reader->NextBlockBytes()) {
        if (!reader->AtEnd()) {
            ASSERT_EQ(b.size(), static_cast<size_t>(kBlockBytes));
        }
        bytes.insert(bytes.end(), b.begin(), b.end());
        ++blocks;
    }
    EXPECT_TRUE(reader->AtEnd());
    EXPECT_EQ(reader->Error(), "");
    EXPECT_EQ(blocks, reader->TotalBlocks());
    // Whole blocks, the last one made up with its last frame.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(blocks * kBlockBytes));
    EXPECT_EQ(reader->BytesRead(), static_cast<int64_t>(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(ReadSample(&bytes[i * 2]), samples[i]) << "sample " << i;
    for (size_t i = samples.size(); i < bytes.size() / 2; ++i)
        ASSERT_EQ(ReadSample(&bytes[i * 2]), samples[samples.size() - 2 + i % 2]) << i;
}

INSTANTIATE_TEST_SUITE_P(Files, NativeContainers,
                         ::testing::Values(NativeCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           NativeCase{"rifx", SF_FORMAT_WAV | SF_FORMAT_PCM_16 |
                                                                  SF_ENDIAN_BIG},
                                           NativeCase{"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
                                           NativeCase{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                                           NativeCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}),
                         [](const auto& param) { return std::string(param.param.name); });

// A native WAV file whose data chunk states more than the file holds: what is there arrives,
// and the reader ends without a gap or a repeated byte.
TEST_F(Recording, NativeFileCutInsideItsDataEndsWithWhatItHolds) {
    std::vector<int16_t> samples(2 * 30000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 9000);
    const std::string path = folder.File("cut.wav");
    test::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2, samples);
    std::filesystem::resize_file(path, 44 + 4 * 20001 + 2);

    auto reader = RecordingReader::Open(path, nullptr);
    ASSERT_TRUE(reader);
    auto bytes = Joined(ReadAll(*reader));
    // What the file holds; the rest of the last block is silence.
    bytes.resize(static_cast<size_t>(reader->FramesRead()) * 4);
    ASSERT_GE(bytes.size(), 4u * 20001);
    for (size_t i = 0; i < bytes.size() / 2; ++i)
        ASSERT_EQ(ReadSample(&bytes[i * 2]), samples[i]) << "sample " << i;
}

TEST_F(Recording, EndIsReportedAndStays) {
    const std::string path = folder.File("short.wav");
    test::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2,
                      std::vector<int16_t>(2 * 1200, 5));
    auto reader = RecordingReader::Open(path, nullptr);
    ASSERT_TRUE(reader);
    CaptureBlock b;
    ASSERT_TRUE(reader->NextBlock(b));
    EXPECT_FALSE(reader->AtEnd());
    ASSERT_TRUE(reader->NextBlock(b));
    EXPECT_EQ(b.byteCount, kBlockBytes);
    EXPECT_EQ(ReadSample(&b.bytes[1200 * 4 - kBlockBytes - 2]), 5);
    // Made up with the last frame: silence would be a step once a DC offset is taken off.
    EXPECT_EQ(ReadSample(&b.bytes[1200 * 4 - kBlockBytes]), 5);
    EXPECT_EQ(ReadSample(&b.bytes[kBlockBytes - 2]), 5);
    EXPECT_EQ(reader->BytesRead(), 1200 * 4);
    EXPECT_TRUE(reader->AtEnd());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(reader->NextBlock(b));
        EXPECT_EQ(b.byteCount, 0);
    }
    EXPECT_EQ(reader->BlocksRead(), 2);
    EXPECT_EQ(reader->Error(), "");
}

struct ConversionCase {
    const char* name;
    int format;
    int rate;
    int channels;
    float level;           // the click's level, full scale 1
    int16_t expectedPeak;  // its height after conversion
    int16_t tolerance;
    const char* steps;  // what the note must say
    int32_t step = 1;   // the source's smallest step, in 16-bit units
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {
  protected:
    test::ScratchFolder folder;
};

TEST_P(Conversion, ConvertsTo11025Hz16BitStereoAndSaysSo) {
    const ConversionCase c = GetParam();
    // Half a second of a low level, with a click 8 ms wide at 0.25 s.
    const int frames = c.rate / 2;
    const int clickAt = c.rate / 4;
    const int clickFrames = c.rate / 125;
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        const float v = (i >= clickAt && i < clickAt + clickFrames) ? c.level : 0.01f;
        for (int ch = 0; ch < c.channels; ++ch) samples.push_back(ch == 1 ? v / 2 : v);
    }
    const std::string path = folder.File(std::string(c.name));
    test::WriteSound(path, c.format, c.rate, c.channels, samples);

    std::string error;
    auto reader = RecordingReader::Open(path, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(reader->Converted());
    EXPECT_NE(reader->ConversionNote().find(c.name), std::string::npos) << reader->ConversionNote();
    EXPECT_NE(reader->ConversionNote().find(c.steps), std::string::npos)
        << reader->ConversionNote();
    EXPECT_EQ(reader->ConversionNote().find('\n'), std::string::npos);
    EXPECT_EQ(reader->Source().step, c.step);
    EXPECT_EQ(reader->TotalFrames(), (int64_t{frames} * kSampleRate + c.rate / 2) / c.rate);

    const auto bytes = Joined(ReadAll(*reader));
    ASSERT_EQ(reader->BytesRead(), reader->TotalBytes());
    // The last block made up with silence to a whole one.
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), reader->TotalBlocks() * kBlockBytes);
    int peakFrame = -1;
    int16_t peak = 0;
    for (size_t f = 0; f < bytes.size() / 4; ++f) {
        const int16_t left = ReadSample(&bytes[f * 4]);
        const int16_t right = ReadSample(&bytes[f * 4 + 2]);
        if (c.channels == 1) {
            ASSERT_EQ(left, right) << "frame " << f;
        }
        if (left > peak) {
            peak = left;
            peakFrame = static_cast<int>(f);
        }
    }
    EXPECT_NEAR(peak, c.expectedPeak, c.tolerance);
    // The click stays where it was in time (2.75 ms ... 10.75 ms wide at 11025 Hz).
    EXPECT_GE(peakFrame, kSampleRate / 4 - 2);
    EXPECT_LE(peakFrame, kSampleRate / 4 + kSampleRate / 125 + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Conversion,
    ::testing::Values(ConversionCase{"mono44k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                                     0.5f, 16384, 1800,
                                     "mono to both channels, 44100 Hz resampled to 11025 Hz"},
                      ConversionCase{"eightbit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 2,
                                     0.5f, 16384, 0, "Unsigned 8 bit PCM to 16-bit", 256},
                      ConversionCase{"signed8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 11025, 2,
                                     0.5f, 16384, 0, "Signed 8 bit PCM to 16-bit", 256},
                      ConversionCase{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 11025, 2, 0.25f,
                                     8192, 1, "32 bit float to 16-bit"},
                      ConversionCase{"overfloat.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 11025, 2,
                                     1.7f, 32767, 0, "32 bit float to 16-bit"},
                      ConversionCase{"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1, 0.5f,
                                     16384, 1, "(mono to both channels)"},
                      ConversionCase{"stereo22k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 2,
                                     0.5f, 16384, 1800, "(22050 Hz resampled to 11025 Hz)"}),
    [](const auto& param) {
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// A FLAC file cut off after its header opens (the header states a length) but gives no block
// at all: the reader ends at once and says why, without reading from an empty buffer.
TEST_F(Recording, FlacCutAfterItsHeaderEndsAtOnceAndSaysWhy) {
    const std::string path = folder.File("cut.flac");
    test::WriteShorts(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kSampleRate, 2,
                      std::vector<int16_t>(2 * 20000, 100));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const size_t firstFrame = bytes.find("\xFF\xF8");  // the sync code of the first audio frame
    ASSERT_NE(firstFrame, std::string::npos);
    std::filesystem::resize_file(path, firstFrame);

    std::string error;
    auto reader = RecordingReader::Open(path, &error);
    ASSERT_TRUE(reader) << error;
    CaptureBlock b;
    b.byteCount = 99;
    EXPECT_FALSE(reader->NextBlock(b));
    EXPECT_EQ(b.byteCount, 0);
    EXPECT_TRUE(reader->AtEnd());
    EXPECT_EQ(reader->BlocksRead(), 0);
    EXPECT_NE(reader->Error().find("could not be read to its end"), std::string::npos)
        << reader->Error();
}

// A recording that needs resampling and ends before the length its header states: what is there
// is delivered, then the read error; the missing part is not made up with silence.
TEST_F(Recording, ResampledFileCutShortEndsWithAnErrorNotWithSilence) {
    const std::string path = folder.File("cut22k.flac");
    std::vector<int16_t> tone(2 * 22050 * 4);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 50 * 300 + 1000);
    test::WriteShorts(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 2, tone);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 4);

    auto reader = RecordingReader::Open(path, nullptr);
    ASSERT_TRUE(reader);
    const int64_t stated = reader->TotalBytes();
    const std::vector<CaptureBlock> blocks = ReadAll(*reader);
    ASSERT_FALSE(blocks.empty());
    std::vector<uint8_t> bytes = Joined(blocks);
    // Only the last block's own bytes: its rest is the silence every last block is made up with.
    bytes.resize(static_cast<size_t>(reader->BytesRead()));
    EXPECT_LT(static_cast<int64_t>(bytes.size()), stated / 2);
    EXPECT_NE(reader->Error().find("could not be read to its end"), std::string::npos)
        << reader->Error();
    // No stretch of silence at the end: the tone never reaches 0.
    size_t zeros = 0;
    for (size_t i = bytes.size() > 400 ? bytes.size() - 400 : 0; i < bytes.size(); ++i)
        zeros += bytes[i] == 0 ? 1 : 0;
    EXPECT_LT(zeros, 200u);
}

// A PCM file that loses its end after it was opened is really cut short: that is still told.
TEST_F(Recording, AWavCutAfterItWasOpenedEndsWithTheError) {
    const std::string path = folder.File("cut.wav");
    test::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2,
                      std::vector<int16_t>(2 * 20000, 100));
    auto reader = RecordingReader::Open(path, nullptr);
    ASSERT_TRUE(reader);
    const int64_t stated = reader->TotalBytes();
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    const std::vector<CaptureBlock> blocks = ReadAll(*reader);
    EXPECT_LT(reader->BytesRead(), stated);
    EXPECT_NE(reader->Error().find("could not be read to its end"), std::string::npos)
        << reader->Error();
}

class NarrowClicks : public ::testing::TestWithParam<int> {
  protected:
    test::ScratchFolder folder;
};

// Clicks of three samples, narrower than one sample at 11025 Hz, at every phase against the
// output's sample grid. Band-limited to 11025 Hz a click keeps about its area, so its height
// shrinks with its width; each must keep at least half of that at any phase, as behind a
// sound card's own filter.
TEST_P(NarrowClicks, SurviveDownsampling) {
    const int rate = GetParam();
    constexpr int kClicks = 40;
    const int spacing = rate / 20 + 1;  // a little over 50 ms, so the phase walks
    std::vector<float> samples(static_cast<size_t>(spacing) * (kClicks + 1), 0.0f);
    for (int k = 0; k < kClicks; ++k) {
        for (int i = 0; i < 3; ++i) samples[static_cast<size_t>(spacing * (k + 1) + i)] = 0.9f;
    }
    const std::string path = folder.File("narrow.wav");
    test::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, samples);
    auto reader = RecordingReader::Open(path, nullptr);
    ASSERT_TRUE(reader);
    const auto bytes = Joined(ReadAll(*reader));
    const double outSpacing = static_cast<double>(spacing) * kSampleRate / rate;
    const double kept = std::min(1.0, 3.0 * kSampleRate / rate);
    for (int k = 0; k < kClicks; ++k) {
        const auto centre = static_cast<size_t>(outSpacing * (k + 1));
        int16_t peak = 0;
        for (size_t f = centre - 4; f < centre + 6 && f * 4 < bytes.size(); ++f) {
            peak = std::max(peak, ReadSample(&bytes[f * 4]));
        }
        EXPECT_GE(peak, 0.5 * kept * 0.9 * 32767) << "click " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, NarrowClicks, ::testing::Values(22050, 44100, 48000, 96000));

// The height a click keeps through a band-limited conversion to 11025 Hz, worked out directly:
// a Kaiser-windowed sinc (beta 8, 32 zero crossings each side) at half height at 0.475 of
// 11025 Hz, evaluated at every output sample's instant: every phase of it, a polyphase filter.
std::vector<double> ReferenceConversion(const std::vector<float>& in, int rate, size_t outFrames) {
    // The cut-off as a fraction of the input's rate, twice: the sinc's zero crossings are 1/cut
    // input samples apart.
    const double cut = 2.0 * 0.475 * kSampleRate / rate;
    const double half = 32.0 / cut;  // half the filter's length, in input samples
    auto bessel0 = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 30; ++k) {
            term *= (x / (2 * k)) * (x / (2 * k));
            sum += term;
        }
        return sum;
    };
    const double beta = 8.0;
    const double norm = bessel0(beta);
    std::vector<double> out(outFrames);
    for (size_t j = 0; j < outFrames; ++j) {
        const double x = static_cast<double>(j) * rate / kSampleRate;
        const auto first = static_cast<int64_t>(std::ceil(x - half));
        const auto last = static_cast<int64_t>(std::floor(x + half));
        double sum = 0;
        for (int64_t k = std::max<int64_t>(first, 0);
             k <= last && k < static_cast<int64_t>(in.size()); ++k) {
            const double u = x - static_cast<double>(k);
            const double r = u / half;
            const double window = bessel0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
            const double a = M_PI * cut * u;
            sum += in[static_cast<size_t>(k)] * cut * (a == 0 ? 1.0 : std::sin(a) / a) * window;
        }
        out[j] = sum * 32768.0;
    }
    return out;
}

struct ClickHeightCase {
    int rate;
    double widthMs;  // the click's width above the noise: a tube's pulse is 0.05 ... 1 ms
};

class ClickHeights : public ::testing::TestWithParam<ClickHeightCase> {
  protected:
    test::ScratchFolder folder;
};

// Clicks of a made recording keep the height a band-limited conversion gives them, within a few
// percent, at every phase against the output's sample grid: the counts at a threshold near a
// click's height do not depend on how the recording was made.
TEST_P(ClickHeights, StayWithinAFewPercentOfAPolyphaseFilter) {
    const auto [rate, widthMs] = GetParam();
    constexpr int kClicks = 24;
    const int spacing = rate / 40 + 7;  // about 25 ms, and the phase walks
    const int width = std::max(1, static_cast<int>(std::lround(widthMs * rate / 1000)));
    std::vector<float> samples(static_cast<size_t>(spacing) * (kClicks + 2));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 7 == 0 ? 0.002f : -0.001f);
    for (int k = 1; k <= kClicks; ++k)
        for (int i = 0; i < width; ++i) samples[static_cast<size_t>(spacing * k + i)] = 0.6f;
    const std::string path = folder.File("clicks.wav");
    test::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, samples);

    auto reader = RecordingReader::Open(path, nullptr);
    ASSERT_TRUE(reader);
    const auto bytes = Joined(ReadAll(*reader));
    const std::vector<double> reference = ReferenceConversion(samples, rate, bytes.size() / 4);
    double worst = 0;
    for (int k = 1; k <= kClicks; ++k) {
        const double at = static_cast<double>(spacing * k) * kSampleRate / rate;
        const auto from = static_cast<size_t>(at) - 3;
        const auto to =
            static_cast<size_t>(at + width * static_cast<double>(kSampleRate) / rate) + 4;
        double ours = 0, theirs = 0;
        for (size_t f = from; f <= to && f < reference.size(); ++f) {
            ours = std::max(ours, static_cast<double>(ReadSample(&bytes[f * 4])));
            theirs = std::max(theirs, reference[f]);
        }
        ASSERT_GT(theirs, 1000) << "click " << k;
        worst = std::max(worst, std::abs(ours / theirs - 1));
        EXPECT_NEAR(ours / theirs, 1.0, 0.03)
            << "click " << k << ": " << ours << " against " << theirs;
    }
    RecordProperty("worst_height_difference", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Made, ClickHeights,
    ::testing::Values(ClickHeightCase{44100, 0.05}, ClickHeightCase{44100, 0.27},
                      ClickHeightCase{44100, 1.0}, ClickHeightCase{48000, 0.05},
                      ClickHeightCase{48000, 0.27}, ClickHeightCase{48000, 1.0},
                      ClickHeightCase{96000, 0.1}, ClickHeightCase{22050, 0.27}),
    [](const auto& param) {
        return std::to_string(param.param.rate) + "Hz_" +
               std::to_string(static_cast<int>(param.param.widthMs * 1000)) + "us";
    });

struct BadFileCase {
    const char* name;
    const char* reason;
};

class BadFile : public ::testing::TestWithParam<BadFileCase> {
  protected:
    // Makes the file the case is named after.
    std::string Make(const std::string& name) {
        const std::string path = folder.File(name);
        const std::string good = folder.File("good.wav");
        test::WriteShorts(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSampleRate, 2,
                          std::vector<int16_t>(2000, 100));
        if (name == "empty.wav") test::WriteText(path, "");
        if (name == "notes.wav") test::WriteText(path, "These are my notes, not a sound.\n");
        if (name == "cut-header.wav" || name == "no-frames.wav") {
            std::filesystem::copy_file(good, path);
            std::filesystem::resize_file(path, name == "cut-header.wav" ? 30 : 44);
        }
        if (name == "folder.wav") std::filesystem::create_directory(path);
        if (name == "eight-hertz.wav")
            test::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8, 2,
                              std::vector<int16_t>(200, 100));
        if (name == "cut-short.ogg") {
            // Its last page gone, libsndfile cannot tell an Ogg file's length.
            std::vector<int16_t> tone(2 * kSampleRate * 2);
            for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 64 * 200);
            test::WriteShorts(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, kSampleRate, 2, tone);
            std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20);
        }
        return path;
    }
    test::ScratchFolder folder;
};

TEST_P(BadFile, IsRefusedWithTheFileAndTheReason) {
    const std::string path = Make(GetParam().name);
    std::string error;
    EXPECT_EQ(RecordingReader::Open(path, &error), nullptr);
    EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;

    // The device reports the same and lists nothing it cannot open.
    CaptureOptions options;
    options.listSoundCards = false;
    CaptureDevice device(options);
    device.SelectRecording(path);
    EXPECT_FALSE(device.OpenDevice(device.RecordingIndex()));
    EXPECT_EQ(device.LastOpenError(), error);
    EXPECT_FALSE(device.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    ::testing::Values(BadFileCase{"missing.wav", "no such file"},
                      BadFileCase{"empty.wav", "the file is empty (0 bytes)"},
                      BadFileCase{"cut-header.wav", "its header cannot be read"},
                      BadFileCase{"notes.wav", "not an audio file"},
                      BadFileCase{"no-frames.wav", "it holds no sound"},
                      BadFileCase{"folder.wav", "folder"},
                      BadFileCase{"eight-hertz.wav", "8 Hz is too far from 11025 Hz"},
                      BadFileCase{"cut-short.ogg", "its length cannot be read"}),
    [](const auto& param) {
        std::string name = param.param.name;
        name.erase(std::remove_if(name.begin(), name.end(),
                                  [](char ch) { return ch == '.' || ch == '-'; }),
                   name.end());
        return name;
    });

class SteadyOffset : public ::testing::TestWithParam<int> {
  protected:
    test::ScratchFolder folder;
};

// A card's DC offset and nothing else: what comes out holds that level from its first frame to
// the end of its last block, with no step from silence before or after the file (its ringing
// counted as clicks once the offset was taken off), and the file keeps its length.
TEST_P(SteadyOffset, ComesOutSteadyFromTheFirstFrame) {
    const int rate = GetParam();
    const int frames = rate;  // one second
    const std::vector<float> samples(static_cast<size_t>(frames), 0.05f);
    const std::string path = folder.File("offset.wav");
    test::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, samples);
    std::string error;
    auto reader = RecordingReader::Open(path, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->TotalFrames(), (int64_t{frames} * kSampleRate + rate / 2) / rate);
    const auto bytes = Joined(ReadAll(*reader));
    ASSERT_EQ(reader->BytesRead(), reader->TotalBytes());
    const auto level = static_cast<int16_t>(std::lrint(0.05 * 32768));
    // Neither end meets silence, the last block's make-up included.
    ASSERT_EQ(bytes.size() % kBlockBytes, 0u);
    for (size_t f = 0; f < bytes.size() / 4; ++f)
        ASSERT_NEAR(ReadSample(&bytes[f * 4]), level, 8) << "frame " << f << " at " << rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, SteadyOffset,
                         ::testing::Values(8000, 11025, 22050, 44100, 48000, 96000));

}  // namespace
}  // namespace vx
