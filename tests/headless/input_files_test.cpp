// The real program against files it reads and writes beside the measurement: a FIFO, /dev/zero or
// a huge file where the alarm levels, the broker password or its CA should be; a picture or the
// events aimed at a device, a link or one of the run's own files. Nothing may hang, nothing may
// grow without bound, nothing may be written where it does not belong.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStart = "2024-01-15 10:00:00";
const std::string kDataName = "gc20240115/gc-rec.wav-100000.csv";
const std::string kLogName = "gc20240115/gc-rec.wav-100000.txt";

// What stands at a path the program reads.
enum class Planted { Fifo, DevZero, Huge, OthersMayRead };

void Plant(const std::string& path, Planted what) {
    switch (what) {
        case Planted::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Planted::DevZero:
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
            break;
        case Planted::Huge: {
            std::ofstream(path) << "x";
            ASSERT_EQ(::truncate(path.c_str(), 64 << 20), 0);  // sparse: no disk taken
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
            break;
        }
        case Planted::OthersMayRead:
            std::ofstream(path) << "s3cret-pass\n";
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
            break;
    }
}

struct ReadCase {
    const char* name;
    Planted planted;
    const char* file;                  // under the data folder
    std::vector<std::string> options;  // "{file}" stands for the planted file
    int exitCode;
    const char* stderrHas;
};

std::vector<ReadCase> ReadCases() {
    // The broker is never reached: each file is looked at before the first connection.
    const std::vector<std::string> password = {"--mqtt",  "mqtt://127.0.0.1:1",   "--mqtt-user",
                                               "counter", "--mqtt-password-file", "{file}"};
    const std::vector<std::string> ca = {"--mqtt", "mqtts://127.0.0.1:1", "--mqtt-ca", "{file}"};
    // A run whose alarm file cannot be read goes on, its levels off, and says so.
    return {
        {"alarms_fifo", Planted::Fifo, "rec.wav-alarms.ini", {}, 0, "FIFO"},
        {"alarms_dev_zero", Planted::DevZero, "rec.wav-alarms.ini", {}, 0, "device"},
        {"alarms_huge", Planted::Huge, "rec.wav-alarms.ini", {}, 0, "larger than 64 KB"},
        {"password_fifo", Planted::Fifo, "password", password, 1, "FIFO"},
        {"password_dev_zero", Planted::DevZero, "password", password, 1, "device"},
        {"password_huge", Planted::Huge, "password", password, 1, "larger than 64 KB"},
        {"password_others_may_read", Planted::OthersMayRead, "password", password, 1,
         "mode 0644): make it the owner's alone"},
        {"ca_fifo", Planted::Fifo, "ca.pem", ca, 1, "FIFO"},
        {"ca_dev_zero", Planted::DevZero, "ca.pem", ca, 1, "device"},
    };
}

class FilesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FilesRead, AreRefusedAtOnceUnlessRegularAndSmall) {
    const ReadCase& c = GetParam();
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(wav, 11025 * 3, ClickEveryBlocks(1, 5, 30)));
    const std::string file = folder / c.file;
    Plant(file, c.planted);
    std::vector<std::string> argv = {kVextrion,    "--headless",  "--fast",       "--input", wav,
                                     "--data-dir", folder.path(), "--start-time", kStart};
    for (std::string o : c.options) argv.push_back(o == "{file}" ? file : o);
    const auto began = std::chrono::steady_clock::now();
    const ChildResult run = RunChild(argv, {"TZ=UTC"}, 20s);
    ASSERT_FALSE(run.timedOut) << "hung on " << c.file << ": " << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.file), std::string::npos) << "names the file: " << run.err;
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, FilesRead, ::testing::ValuesIn(ReadCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AlarmFile, WhatAnIniUserWritesIsReadAndTheRestIsToldByLine) {
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
    // 40 clicks a minute at the factor 100: 0.4 uSv/h, over both levels below.
    ASSERT_TRUE(WriteClickRecording(wav, 2 * kFramesPerMinute, ClicksPerMinute({40, 40})));
    std::ofstream(folder / "rec.wav-alarms.ini") << "; levels of the lab counter\n"
                                                 << "[alarm]\n"
                                                 << "  WARN_USV_H = 5e-2   \n"
                                                 << "alarm_usv_h=0,3\n"
                                                 << "alarm_usv_h =\n"
                                                 << "warning=0.1\n";
    const ChildResult run = RunVextrion({"--headless", "--fast", "--input", wav, "--data-dir",
                                         folder.path(), "--start-time", kStart, "--factor", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: 0.4"), std::string::npos) << "5e-2 is read: " << run.err;
    for (const char* told :
         {"line 4: alarm_usv_h = \"0,3\" is not a number",
          "line 5: alarm_usv_h = \"\" is not a number", "line 6: unknown key \"warning\""})
        EXPECT_NE(run.err.find(told), std::string::npos) << told << " in\n" << run.err;
    EXPECT_EQ(run.err.find("alarm: "), std::string::npos) << "no alarm level set: " << run.err;
}

// A picture goes only into a regular file of its own, never over what it was drawn from.
struct PictureCase {
    const char* name;
    const char* planted;  // what stands at the picture's path: "fifo", "device", "link", "hard"
};

class PictureTarget : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTarget, IsRefusedAndLeftAsItWas) {
    const std::string planted = GetParam().planted;
    if (planted == "device" && ::geteuid() != 0) GTEST_SKIP() << "only root makes a device node";
    TempFolder folder;
    const std::string data = folder / "gc-a-100000.csv";
    std::ofstream(data) << "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,"
                           "usv_h,usv_h_low,usv_h_high\n"
                           "2024-01-15T10:01:00+00:00,1,30,30,20.24,42.83,30.01,0.2,0.13,0.28\n";
    const std::string victim = folder / "victim.txt";
    std::ofstream(victim) << "keep me\n";
    const std::string out = folder / "out.png";
    int made = -1;
    if (planted == "fifo") made = ::mkfifo(out.c_str(), 0600);
    if (planted == "device") made = ::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3));
    if (planted == "link") made = ::symlink(victim.c_str(), out.c_str());
    if (planted == "hard") made = ::link(victim.c_str(), out.c_str());
    ASSERT_EQ(made, 0) << planted;
    struct stat before {};
    ASSERT_EQ(::lstat(out.c_str(), &before), 0);

    const ChildResult run = RunChild({kVextrion, "--plot", data, "--plot-out", out}, {}, 30s);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    struct stat after {};
    ASSERT_EQ(::lstat(out.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadBytes(victim), "keep me\n");
}

INSTANTIATE_TEST_SUITE_P(Table, PictureTarget,
                         ::testing::Values(PictureCase{"fifo", "fifo"},
                                           PictureCase{"device", "device"},
                                           PictureCase{"link", "link"},
                                           PictureCase{"hard_link", "hard"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Analyze, ThePictureNeverGoesOverTheRecording) {
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(wav, 11025 * 3, ClickEveryBlocks(1, 5, 30)));
    const std::string bytes = ReadBytes(wav);
    const std::string link = folder / "same.png";
    ASSERT_EQ(::symlink(wav.c_str(), link.c_str()), 0);
    for (const std::string& out : {wav, link}) {
        const ChildResult run = RunVextrion({"--analyze", wav, "--plot-out", out});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("is the recording itself"), std::string::npos) << run.err;
    }
    // --plot is a data file's plot: with --analyze it is a usage mistake, and nothing is written.
    const ChildResult plot = RunVextrion({"--analyze", wav, "--plot", wav});
    EXPECT_EQ(plot.exitCode, 2) << plot.err;
    EXPECT_EQ(ReadBytes(wav), bytes);
}

// --events aimed at a file this run writes or reads: refused, and that file is left as the run
// writes it (the log, the data file) or untouched (the recording).
struct EventsCase {
    const char* name;
    const char* events;  // under the data folder
    int exitCode;
    const char* stderrHas;
};

class EventsAimedAtOwnFiles : public ::testing::TestWithParam<EventsCase> {};

TEST_P(EventsAimedAtOwnFiles, AreRefused) {
    const EventsCase& c = GetParam();
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
    ASSERT_TRUE(WriteClickRecording(wav, 2 * kFramesPerMinute, ClicksPerMinute({30, 30})));
    const std::string recording = ReadBytes(wav);
    fs::create_directory(folder / "gc20240115");
    const ChildResult run =
        RunVextrion({"--headless", "--fast", "--input", wav, "--data-dir", folder.path(),
                     "--start-time", kStart, "--events", folder / c.events});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(wav), recording);
    for (const std::string& own : {kDataName, kLogName})
        EXPECT_EQ(ReadBytes(folder / own).find("\"event\""), std::string::npos) << own;
    if (std::string(c.name) != "recording") {
        EXPECT_EQ(ReadBytes(folder / kDataName).rfind("time,minute,counts,", 0), 0u);
        EXPECT_EQ(Lines(ReadBytes(folder / kDataName)).size(), 3u) << "the header, two minutes";
        EXPECT_EQ(LinesOfKind(run.out, "minute").size(), 2u) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EventsAimedAtOwnFiles,
    ::testing::Values(EventsCase{"data_file", "gc20240115/gc-rec.wav-100000.csv", 1,
                                 "(it is this measurement's data file)"},
                      EventsCase{"log", "gc20240115/gc-rec.wav-100000.txt", 1,
                                 "(it is this measurement's log)"},
                      EventsCase{"blocks_file", "gc20240115/gc-rec.wav-100000-blocks.csv", 1,
                                 "(it is this measurement's blocks file)"},
                      EventsCase{"recording", "rec.wav", 1, "the recording --input reads"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace vx::test
