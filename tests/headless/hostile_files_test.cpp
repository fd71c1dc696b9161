// The real program against files that are not what they seem: links, FIFOs and devices where the
// log or the recording should be, settings files it cannot read, names with line ends, and an
// output nobody reads. Nothing may be written through a planted file, nothing may hang, and no
// user's settings may be lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "click_recording.h"
#include "log/cp932.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStart = "2024-01-15 10:00:00";
// The log of a replay of "rec.wav" started at kStart.
const std::string kLogName = "gc20240115/gc-rec.wav-100000.txt";
const std::string kIniName = "rec.wav.ini";
const std::string kLogRefused = "データ保管用ファイルを準備できません (400)";

std::vector<std::string> Replay(const std::string& folder, const std::string& input) {
    return {kVextrion,    "--headless", "--fast",       "--input", input,
            "--data-dir", folder,       "--start-time", kStart};
}

ChildResult RunArgv(std::vector<std::string> argv, std::chrono::milliseconds timeout = 30s) {
    return RunChild(argv, {"TZ=UTC"}, timeout);
}

// `argv` run as the user "nobody", for whom file modes hold (root reads a file of mode 0000).
std::vector<std::string> AsNobody(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "nobody", "--"});
    return argv;
}

bool CanRunAsNobody() {
    return ::geteuid() == 0 && fs::exists("/usr/sbin/runuser");
}

// A folder "nobody" owns, inside `folder` (opened to all on the way).
std::string NobodysFolder(const TempFolder& folder) {
    ::chmod(folder.path().c_str(), 0755);
    const std::string data = folder / "data";
    fs::create_directory(data);
    EXPECT_EQ(::chown(data.c_str(), 65534, 65534), 0);
    return data;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class HostileFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        ASSERT_TRUE(
            WriteClickRecording(wav, 3 * kFramesPerMinute / 2, ClickEveryBlocks(5, 7, 900)));
    }
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
};

// What is planted at the log's path before Start.
struct PlantedLog {
    const char* name;
    void (*plant)(const std::string& log, const std::string& victim);
    const char* reason;
};

const PlantedLog kPlantedLogs[] = {
    {"link_to_a_file",
     [](const std::string& log, const std::string& victim) {
         ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
     },
     "symbolic link"},
    {"dangling_link",
     [](const std::string& log, const std::string& victim) {
         fs::remove(victim);
         ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
     },
     "symbolic link"},
    {"fifo",
     [](const std::string& log, const std::string&) { ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); },
     "FIFO"},
    {"device",
     [](const std::string& log, const std::string&) {
         if (::mknod(log.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
             GTEST_SKIP() << "cannot make a device node here";
     },
     "device"},
    {"hard_link",
     [](const std::string& log, const std::string& victim) {
         ASSERT_EQ(::link(victim.c_str(), log.c_str()), 0);
     },
     "hard link"},
};

class PlantedAtTheLogsPath : public HostileFiles,
                             public ::testing::WithParamInterface<PlantedLog> {};

TEST_P(PlantedAtTheLogsPath, IsRefusedAtOnceAndNothingIsWrittenElsewhere) {
    const std::string victim = folder / "victim.txt";
    const std::string victimBytes = "a file of someone else's\n";
    std::ofstream(victim) << victimBytes;
    fs::create_directory(folder / "gc20240115");
    const std::string log = folder / kLogName;
    GetParam().plant(log, victim);
    if (IsSkipped()) return;

    const ChildResult r = RunArgv(Replay(folder.path(), wav));
    ASSERT_TRUE(r.exited) << "hung or crashed; stderr: " << r.err;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(kLogRefused), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(log), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    if (std::string(GetParam().name) == "dangling_link")
        EXPECT_FALSE(fs::exists(victim));
    else
        EXPECT_EQ(ReadBytes(victim), victimBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedAtTheLogsPath, ::testing::ValuesIn(kPlantedLogs),
                         [](const auto& p) { return std::string(p.param.name); });

// A recording that is no regular file would hold the reader for ever.
struct OddInput {
    const char* name;
    bool fast;
    const char* reason;
};

class OddRecording : public HostileFiles, public ::testing::WithParamInterface<OddInput> {};

TEST_P(OddRecording, IsRefusedWithAClearMessage) {
    const std::string input = folder / "input.wav";
    if (std::string(GetParam().reason) == "FIFO")
        ASSERT_EQ(::mkfifo(input.c_str(), 0644), 0);
    else
        ASSERT_EQ(::symlink("/dev/zero", input.c_str()), 0);
    std::vector<std::string> argv{kVextrion, "--headless", "--input",
                                  input,     "--data-dir", folder.path()};
    if (GetParam().fast) argv.insert(argv.begin() + 2, "--fast");

    const ChildResult r = RunArgv(argv, 20s);
    ASSERT_TRUE(r.exited) << "hung or crashed; stderr: " << r.err;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("input.wav"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    EXPECT_TRUE(LogFiles(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OddRecording,
                         ::testing::Values(OddInput{"fifo_replayed", true, "FIFO"},
                                           OddInput{"fifo_paced", false, "FIFO"},
                                           OddInput{"device_replayed", true, "device"}),
                         [](const auto& p) { return std::string(p.param.name); });

// stdout that takes nothing: the log is kept whole, the loss is told, and the exit code is 1.
TEST_F(HostileFiles, AReportThatCannotBeWrittenIsToldAndFails) {
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    for (const std::string& a : Replay(folder.path(), wav)) argv.push_back(a);
    const ChildResult r = RunArgv(argv);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count(r.err, "the report cannot be written to stdout: No space left on device"), 1)
        << r.err;
    const std::vector<std::string> records = LogRecords(ReadBytes(folder / kLogName));
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().find("Start ～ Stop"), std::string::npos) << records.back();
}

// A stop signal ends the run while its output pipe is full and nobody reads it.
TEST_F(HostileFiles, AStopSignalEndsARunWhoseOutputIsBlocked) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, 'x');
    while (::write(pipeFds[1], fill.data(), fill.size()) > 0) {
    }
    ::fcntl(pipeFds[1], F_SETFL, 0);
    std::vector<std::string> argv{"/bin/sh", "-c",
                                  "exec \"$0\" \"$@\" >&" + std::to_string(pipeFds[1])};
    for (const std::string& a : Replay(folder.path(), wav)) argv.push_back(a);
    ChildProcess child(argv, {"TZ=UTC"});
    ::close(pipeFds[1]);
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(1500ms);  // the first minute's line waits for room
    child.Signal(SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    const ChildResult r = child.Wait(10s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ::close(pipeFds[0]);
    ASSERT_TRUE(r.exited) << "still blocked 10 s after SIGTERM; stderr: " << r.err;
    // About 0.3 s here (the summary and the settings save with their syncs); held, it would
    // never end. The bound only leaves room for a loaded machine.
    EXPECT_LT(took, 5s);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stopped by SIGTERM"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the report cannot be written to stdout"), std::string::npos) << r.err;
    const std::vector<std::string> records = LogRecords(ReadBytes(folder / kLogName));
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().find("Start ～ Stop"), std::string::npos) << records.back();
}

// A line end in a path or a name must not start a line of its own in the settings or the log.
TEST_F(HostileFiles, LineEndsInTheFolderOrTheRecordingsNameStayInTheirLine) {
    const std::string data = folder / ("a\nGM管換算係数=7\r\n[SETTING]\n定確度カウント値=10");
    ASSERT_TRUE(fs::create_directory(data));
    const std::string input = data + "/r\r\nX.wav";
    fs::copy_file(wav, input);
    for (int run = 0; run < 2; ++run) {
        const ChildResult r = RunArgv(Replay(data, input));
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::string ini = FromCp932(ReadBytes(data + "/r__X.wav.ini"));
    const std::vector<std::string> lines = Lines(ini);
    ASSERT_EQ(lines.size(), 15u) << ini;  // 3 sections, 12 keys
    EXPECT_EQ(lines[1].rfind("CurrentDir =", 0), 0u);
    EXPECT_NE(lines[1].find("a_GM管換算係数=7__[SETTING]_定確度カウント値=10/gc20240115"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(ini.find("GM管換算係数=150\r\n"), std::string::npos) << ini;

    const std::vector<std::string> logs = LogFiles(data);
    ASSERT_EQ(logs.size(), 1u);  // both runs started at the same time
    const std::vector<std::string> records = LogRecords(ReadBytes(logs[0]));
    ASSERT_GE(records.size(), 3u);
    EXPECT_NE(records[2].find("  GM管換算係数 = 150\r\n"), std::string::npos) << records[2];
    EXPECT_NE(records[2].find("  定確度ｶｳﾝﾄ値 = 100\r\n"), std::string::npos) << records[2];
    EXPECT_NE(records[2].find("入力デバイス：r__X.wav\r\n"), std::string::npos) << records[2];
}

// Hand-edited values come back as they were written, and the run uses them.
TEST_F(HostileFiles, HandEditedSettingsAreKeptAsTheyAre) {
    const std::string ini = folder / kIniName;
    const std::string text =
        ToCp932("[FILE]\r\nCurrentDir =" + folder.path() +
                "/gc20240115\r\n[SETTING]\r\n"
                "パルス形状=-1\r\n極性=2\r\n振幅増幅率=7\r\nトリガー閾値=8000\r\n"
                "トーン不感時間[msec]=200\r\nパルス不感時間[μsec]=5000\r\n"
                "トリガー遅延時間[msec]=20\r\nDCオフセット値=0\r\nGM管換算係数=150\r\n"
                "定確度カウント値=37\r\n[TEXT]\r\nテキストを開く=2\r\n");
    std::ofstream(ini, std::ios::binary) << text;
    const ChildResult r = RunArgv(Replay(folder.path(), wav));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(ini), text);
    const std::vector<std::string> records = LogRecords(ReadBytes(folder / kLogName));
    ASSERT_GE(records.size(), 3u);
    EXPECT_NE(records[2].find("  定確度ｶｳﾝﾄ値 = 37\r\n"), std::string::npos) << records[2];
}

// A settings file that is there but cannot be read keeps every byte, and the user is told once.
struct UnreadableSettings {
    const char* name;
    mode_t mode;
    bool oversize;
};

class UnreadableSettingsFile : public HostileFiles,
                               public ::testing::WithParamInterface<UnreadableSettings> {};

TEST_P(UnreadableSettingsFile, IsNeverSavedOver) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run as nobody";
    const std::string data = NobodysFolder(folder);
    const std::string input = data + "/rec.wav";
    fs::copy_file(wav, input);
    ::chown(input.c_str(), 65534, 65534);
    const std::string ini = data + "/" + kIniName;
    std::string text =
        ToCp932("; my counter\r\n[SETTING]\r\nGM管換算係数=570\r\n[Mine]\r\nx=1\r\n");
    if (GetParam().oversize) text += std::string(17 << 20, ' ');
    std::ofstream(ini, std::ios::binary) << text;
    ASSERT_EQ(::chown(ini.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(ini.c_str(), GetParam().mode), 0);

    const ChildResult r = RunArgv(AsNobody(Replay(data, input)));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Count(r.err, "the settings will not be saved"), 1) << r.err;
    EXPECT_NE(r.err.find(ini + " cannot be read"), std::string::npos) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().mode);
    EXPECT_EQ(ReadBytes(ini), text);
    // Nothing was left beside it either.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), {}), 3);  // recording, ini, log folder
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableSettingsFile,
                         ::testing::Values(UnreadableSettings{"mode_0000", 0000, false},
                                           UnreadableSettings{"mode_0200", 0200, false},
                                           UnreadableSettings{"over_the_size_limit", 0644, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The log folder cannot be made: the reason given is why, not that the file is missing.
TEST_F(HostileFiles, ALogFolderThatCannotBeMadeIsToldWithItsCause) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run as nobody";
    const std::string data = NobodysFolder(folder);
    const std::string input = data + "/rec.wav";
    fs::copy_file(wav, input);
    ::chmod(data.c_str(), 0555);
    const ChildResult r = RunArgv(AsNobody(Replay(data, input)));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(kLogRefused), std::string::npos) << r.err;
    EXPECT_NE(
        r.err.find("the log folder " + data + "/gc20240115 cannot be made (Permission denied)"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

}  // namespace

}  // namespace vx::test
