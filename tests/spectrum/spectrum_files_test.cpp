// Each format written and read back; the N42 file also read by Python's own XML reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "spectrum/spectrum_file.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Values picked to be hard on a writer: the name has quotes and angle brackets, which JSON and XML
// must escape, the times have six decimals and the last coefficient is very small.
SpectrumRecord MadeRecord() {
    SpectrumRecord r;
    r.deviceName = "USB Audio \"probe\" <1>";
    // Counts from 0 to 100 that differ from channel to channel, so a shift by one channel shows:
    // 0, 37, 74, then 111 % 101 = 10.
    for (int i = 0; i < 1024; ++i)
        r.foreground.counts.push_back(static_cast<uint64_t>((i * 37) % 101));
    // Over 4294967295, so a reader or writer that holds counts in 32 bits fails.
    r.foreground.counts[5] = 12345678901ull;
    r.foreground.realSeconds = 600.123456;
    r.foreground.liveSeconds = 581.654321;
    r.foreground.startTime = "2026-12-26T03:04:05Z";
    r.foreground.calibration.coefficients = {1.5, 0.75, 1.25e-5};
    r.foreground.calibration.points = {{100.5, 77.0}, {880.25, 661.7}, {1000, 766.0}};
    r.hasBackground = true;
    // The background keeps the start time and calibration of the foreground, but gets its own
    // counts and times so that a mix-up of the two is seen.
    r.background = r.foreground;
    r.background.counts.assign(1024, 3);
    r.background.realSeconds = 3600;
    r.background.liveSeconds = 3599.5;
    return r;
}

// An ASSERT in here ends only this function; the calling test goes on. The size checks come before
// the loops because the loops index both vectors by the size of the first. Counts must match
// exactly, times to a microsecond.
void ExpectSameSpectrum(const Spectrum& a, const Spectrum& b, const char* what) {
    EXPECT_EQ(a.counts, b.counts) << what;
    EXPECT_NEAR(a.realSeconds, b.realSeconds, 1e-6) << what;
    EXPECT_NEAR(a.liveSeconds, b.liveSeconds, 1e-6) << what;
    EXPECT_EQ(a.startTime, b.startTime) << what;
    ASSERT_EQ(a.calibration.coefficients.size(), b.calibration.coefficients.size()) << what;
    for (size_t i = 0; i < a.calibration.coefficients.size(); ++i)
        EXPECT_DOUBLE_EQ(a.calibration.coefficients[i], b.calibration.coefficients[i]) << what;
    ASSERT_EQ(a.calibration.points.size(), b.calibration.points.size()) << what;
    for (size_t i = 0; i < a.calibration.points.size(); ++i) {
        EXPECT_DOUBLE_EQ(a.calibration.points[i].channel, b.calibration.points[i].channel);
        EXPECT_DOUBLE_EQ(a.calibration.points[i].energyKeV, b.calibration.points[i].energyKeV);
    }
}

// Gives each test an empty directory of its own, named by process id. TearDown removes it with all
// it holds, also after a failed or skipped test, so the tests need not delete their files.
class SpectrumFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vx_spectrum_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// `keepsBackground` stands for the device name too: both are checked only for the formats that
// give them back.
struct FormatCase {
    const char* name;
    bool keepsBackground;
};

TEST_F(SpectrumFiles, EachFormatReadsBackWhatWasWritten) {
    const SpectrumRecord made = MadeRecord();
    // The writer and the reader are told the format by nothing but the path, so its ending
    // decides. The capitals in a.CSV check that case does not matter.
    for (const FormatCase c : {FormatCase{"a.n42", true}, FormatCase{"a.json", true},
                               FormatCase{"a.spe", false}, FormatCase{"a.CSV", false}}) {
        std::string error;
        ASSERT_TRUE(WriteSpectrumFile(Path(c.name), made, &error)) << error;
        SpectrumRecord read;
        ASSERT_TRUE(ReadSpectrumFile(Path(c.name), &read, &error)) << c.name << ": " << error;
        ExpectSameSpectrum(made.foreground, read.foreground, c.name);
        // The written record always has a background, so for the last two formats this checks that
        // the reader does not claim one.
        EXPECT_EQ(read.hasBackground, c.keepsBackground) << c.name;
        if (c.keepsBackground) {
            ExpectSameSpectrum(made.background, read.background, c.name);
            EXPECT_EQ(read.deviceName, made.deviceName) << c.name;
        }
    }
}

TEST_F(SpectrumFiles, CsvStartsWithItsHeaderAndSpeWithItsId) {
    const SpectrumRecord made = MadeRecord();
    // The first 28 characters are the header line and channels 0 to 2, whose made counts are 0, 37
    // and 74.
    EXPECT_EQ(CsvText(made.foreground).substr(0, 28), "channel,counts\n0,0\n1,37\n2,74");
    EXPECT_EQ(SpeText(made.foreground, "x").substr(0, 11), "$SPEC_ID:\nx");
    // Live time comes before real time. Both have 17 significant digits, enough for a double to be
    // read back unchanged, which is why 581.654321 ends in ...99998.
    EXPECT_NE(
        SpeText(made.foreground, "x").find("$MEAS_TIM:\n581.65432099999998 600.12345600000003"),
        std::string::npos);
}

TEST_F(SpectrumFiles, BadFilesAreRefusedWithAReason) {
    struct Bad {
        const char* name;
        const char* text;
    };
    // Among these, "0 3" announces channels 0 to 3 but only two counts follow, the first CSV jumps
    // from channel 0 to 2, and b.txt has an ending that names no format. Counts of -1 or 1e300 do
    // not fit an unsigned 64-bit channel.
    for (const Bad b :
         {Bad{"b.n42", "<RadInstrumentData"}, Bad{"b.n42", "<Other/>"},
          Bad{"b.json", "{\"schemaVersion\":\"NPESv1\",\"data\":[]}"}, Bad{"b.json", "[1,2"},
          Bad{"b.spe", "$SPEC_ID:\nx\n"}, Bad{"b.spe", "$DATA:\n0 3\n1\n2\n"},
          Bad{"b.csv", "channel,counts\n0,1\n2,3\n"}, Bad{"b.csv", "channel,counts\n0,-1\n"},
          Bad{"b.txt", "x"},
          // From other programs or edited by hand: each once ended the program or was taken.
          Bad{"b.csv", "channel,counts\n0,1\n# live_time_s,nan\n"},
          Bad{"b.csv", "channel,counts\n0,1\n# real_time_s,-5\n"},
          Bad{"b.json",
              "{\"schemaVersion\":\"NPESv2\",\"data\":[{\"resultData\":{\"energySpectrum\":"
              "{\"spectrum\":[1],\"measurementTime\":\"60\"}}}]}"},
          Bad{"b.json", "{\"schemaVersion\":\"NPESv2\",\"data\":[7]}"},
          Bad{"b.spe", "$MEAS_TIM:\n-1 nan\n$DATA:\n0 0\n1\n"},
          Bad{"b.spe", "$DATA:\n0 0\n1e300\n"},
          Bad{"b.n42",
              "<RadInstrumentData><RadMeasurement><RealTimeDuration>PT1S</RealTimeDuration>"
              "<Spectrum><LiveTimeDuration>PT1S</LiveTimeDuration><ChannelData>1e300"
              "</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>"}}) {
        // The unnamed stream is closed at the end of this statement, so the text is on file before
        // the reader opens it. Cases with the same name replace each other's text.
        std::ofstream(Path(b.name)) << b.text;
        SpectrumRecord r;
        std::string error;
        EXPECT_FALSE(ReadSpectrumFile(Path(b.name), &r, &error)) << b.name << " " << b.text;
        // The reason has to name the file, whatever was wrong with it.
        EXPECT_NE(error.find(Path(b.name)), std::string::npos) << error;
    }
    // An empty comment line (it once ended the program) is only a comment.
    std::ofstream(Path("c.csv")) << "channel,counts\n0,1\n#\n# \n1,2\n";
    SpectrumRecord r;
    std::string error;
    ASSERT_TRUE(ReadSpectrumFile(Path("c.csv"), &r, &error)) << error;
    // The comment lines stand between channels 0 and 1 and must not break the channel order.
    EXPECT_EQ(r.foreground.counts, (std::vector<uint64_t>{1, 2}));
}

// A writer that opened the path directly would go through the link and overwrite the file it
// points to.
TEST_F(SpectrumFiles, ALinkAtThePathIsReplacedNotFollowed) {
    const std::string target = Path("elsewhere.txt");
    std::ofstream(target) << "keep";
    ASSERT_EQ(::symlink(target.c_str(), Path("s.n42").c_str()), 0);
    std::string error;
    ASSERT_TRUE(WriteSpectrumFile(Path("s.n42"), MadeRecord(), &error)) << error;
    std::ifstream in(target);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "keep");
    struct stat st {};
    // lstat looks at the path itself; stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(::lstat(Path("s.n42").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Missing directories are not made on the way: the write fails.
    EXPECT_FALSE(WriteSpectrumFile(Path("no/such/dir/x.n42"), MadeRecord(), &error));
}

// Python's xml.etree (no package of ours, no N42 library) reads the file and the CSV of the
// same spectrum, and compares channels, times and calibration.
TEST_F(SpectrumFiles, AnIndependentReaderSeesTheSameSpectrum) {
    const std::string python = VX_PYTHON;
    // Ends the test here as skipped when the build names no Python.
    if (python.empty()) GTEST_SKIP() << "no python3";
    const SpectrumRecord made = MadeRecord();
    std::string error;
    // Both files come from one record, so the script can hold the N42 file to the CSV without
    // knowing the made values.
    ASSERT_TRUE(WriteSpectrumFile(Path("x.n42"), made, &error)) << error;
    ASSERT_TRUE(WriteSpectrumFile(Path("x.csv"), made, &error)) << error;
    const std::string command = python + " " + VX_SOURCE_DIR + "/tests/spectrum/read_n42.py " +
                                Path("x.n42") + " " + Path("x.csv");
    // Zero only if the command ran and the script ended with exit status 0.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace vx
