#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "log/cp932_bytes.h"
#include "log/log_writer.h"
#include "log/temp_folder.h"
#include "support/file_size_limit.h"
#include "support/recording_window.h"

namespace vx {
namespace {

using namespace std::string_literals;

class LogWriterTest : public ::testing::Test {
  protected:
    test::TempFolder dir;
    test::RecordingWindow window;
    LogWriter log{test::WindowNotices(window)};
    std::string path = dir.File("gc-abc-100000.txt");
};

TEST_F(LogWriterTest, WritesCp932BytesAndOneZeroAfterEveryRecord) {
    std::string reason;
    ASSERT_TRUE(log.Create(path, &reason)) << reason;
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(log.path(), path);
    log.WriteLogRecord("a\r\n");
    log.WriteLogRecord("μ　～\r\n");
    log.WriteLogRecord("");
    // Each record is on the disk as soon as it is written, before the file is closed.
    EXPECT_EQ(test::ReadWholeFile(path), "a\r\n\0" VX_MU VX_IDEO_SPACE VX_WAVE_DASH "\r\n\0\0"s);
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.LostRecords());
    EXPECT_TRUE(window.messages.empty());
}

// A live run syncs every record; a replay's records wait (already in the file, written
// unbuffered) until the oldest is a few seconds old, or the file is closed.
TEST_F(LogWriterTest, SyncsEachRecordOrInBatches) {
    ASSERT_TRUE(log.Create(path, nullptr));
    log.WriteLogRecord("a");
    log.WriteLogRecord("b");
    EXPECT_EQ(log.SyncCount(), 2);
    log.Close();
    EXPECT_EQ(log.SyncCount(), 2);

    LogWriter batched;
    batched.SyncInBatches(3600);
    ASSERT_TRUE(batched.Create(path, nullptr));
    for (int i = 0; i < 50; ++i) batched.WriteLogRecord("r");
    batched.FlushIfDue();
    EXPECT_EQ(batched.SyncCount(), 0);
    EXPECT_EQ(test::ReadWholeFile(path).size(), 100u);  // written, not yet synced
    batched.Close();
    EXPECT_EQ(batched.SyncCount(), 1);
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "r\0"s;
    EXPECT_EQ(test::ReadWholeFile(path), expected);
    EXPECT_FALSE(batched.LostRecords());

    LogWriter due;
    due.SyncInBatches(0.05);
    ASSERT_TRUE(due.Create(path, nullptr));
    due.WriteLogRecord("x");
    EXPECT_EQ(due.SyncCount(), 0);
    ::usleep(80000);
    due.FlushIfDue();
    EXPECT_EQ(due.SyncCount(), 1);
    due.FlushIfDue();  // nothing new to sync
    EXPECT_EQ(due.SyncCount(), 1);
}

TEST_F(LogWriterTest, DoesNothingWhenNoFileIsOpen) {
    log.WriteLogRecord("dropped");
    ASSERT_TRUE(log.Create(path, nullptr));
    log.Close();
    log.WriteLogRecord("dropped too");
    EXPECT_EQ(test::ReadWholeFile(path), "");
    EXPECT_FALSE(log.LostRecords());
}

TEST_F(LogWriterTest, CreateEmptiesAnExistingFile) {
    {
        std::ofstream old(path);
        old << "an earlier measurement";
    }
    ASSERT_TRUE(log.Create(path, nullptr));
    log.WriteLogRecord("new");
    EXPECT_EQ(test::ReadWholeFile(path), "new\0"s);
}

TEST_F(LogWriterTest, ASecondWriterOnTheSameNameFailsAndLeavesTheFileAlone) {
    ASSERT_TRUE(log.Create(path, nullptr));
    log.WriteLogRecord("kept");
    LogWriter other(test::WindowNotices(window));
    std::string reason;
    EXPECT_FALSE(other.Create(path, &reason));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(test::ReadWholeFile(path), "kept\0"s);
    // Once the first one lets go, the name can be taken again.
    log.Close();
    EXPECT_TRUE(other.Create(path, &reason)) << reason;
}

TEST_F(LogWriterTest, HoldsAnExclusiveLockAnotherProcessSees) {
    ASSERT_TRUE(log.Create(path, nullptr));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0);
    log.Close();
    EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    ::close(fd);
}

TEST_F(LogWriterTest, AFileThatCannotBeCreatedGivesTheSystemsReason) {
    std::string reason;
    EXPECT_FALSE(log.Create(dir.File("no-such-folder/x.txt"), &reason));
    EXPECT_EQ(reason, "the log folder " + dir.File("no-such-folder") + " is missing");
    EXPECT_FALSE(log.IsOpen());
    log.WriteLogRecord("dropped");
    EXPECT_FALSE(log.LostRecords());
}

TEST_F(LogWriterTest, AFailedWriteIsToldOnceAndLaterRecordsAreStillTried) {
    std::string reason;
    ASSERT_TRUE(log.Create(path, &reason)) << reason;
    const test::FileSizeLimit full(0);
    log.WriteLogRecord("first");
    ASSERT_EQ(window.messages.size(), 1u);
    const auto& m = window.messages[0];
    EXPECT_NE(m.text.find(path), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("File too large"), std::string::npos) << m.text;
    EXPECT_EQ(m.icon, MessageIcon::Warning);
    EXPECT_TRUE(m.owned);
    EXPECT_TRUE(log.LostRecords());
    log.WriteLogRecord("second");
    log.WriteLogRecord("third");
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(log.LostRecordCount(), 3);
    const std::string status = window.status[StatusField::LogWrite];
    EXPECT_NE(status.find("3"), std::string::npos) << status;
    EXPECT_NE(status.find("File too large"), std::string::npos) << status;

    // A new file starts with a clean record.
    log.Close();
    ASSERT_TRUE(log.Create(path, nullptr));
    EXPECT_FALSE(log.LostRecords());
    EXPECT_EQ(window.status[StatusField::LogWrite], "");
}

TEST_F(LogWriterTest, ARecordCutShortByAFullDiskIsTakenBackWholeRecordsStay) {
    ASSERT_TRUE(log.Create(path, nullptr));
    log.WriteLogRecord("first\r\n");
    log.WriteLogRecord("second\r\n");
    {
        // Room for 5 more bytes: the third record is cut short, the fourth cannot start.
        const test::FileSizeLimit limit(7 + 8 + 5);
        log.WriteLogRecord("third record\r\n");
        log.WriteLogRecord("fourth\r\n");
    }
    EXPECT_EQ(log.LostRecordCount(), 2);
    EXPECT_EQ(test::ReadWholeFile(path), "first\r\n\0second\r\n\0"s);
    // Once there is room again the records go on right after the last whole one.
    log.WriteLogRecord("fifth\r\n");
    EXPECT_EQ(test::ReadWholeFile(path), "first\r\n\0second\r\n\0fifth\r\n\0"s);
    EXPECT_EQ(window.messages.size(), 1u);
}

// What happens to the log's path while the file is open, and where the next record must end up.
struct GoneCase {
    const char* name;
    void (*act)(const std::string& path);
    std::string expected;  // the bytes at the path after the next record
};

class LogFileGone : public LogWriterTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(LogFileGone, IsToldOnceAndTheNextRecordsReachTheFileAtThePath) {
    ASSERT_TRUE(log.Create(path, nullptr));
    log.WriteLogRecord("first\r\n");
    GetParam().act(path);
    log.WriteLogRecord("second\r\n");
    log.WriteLogRecord("third\r\n");
    EXPECT_EQ(test::ReadWholeFile(path), GetParam().expected);
    EXPECT_FALSE(log.LostRecords());
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_NE(window.messages[0].text.find("deleted or replaced"), std::string::npos);
    EXPECT_NE(window.messages[0].text.find(path), std::string::npos);
    EXPECT_NE(window.status[StatusField::LogWrite].find("new file"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFileGone,
    ::testing::Values(GoneCase{"Deleted", [](const std::string& p) { std::filesystem::remove(p); },
                               "second\r\n\0third\r\n\0"s},
                      // An editor's save: a new file renamed over the old one keeps its text.
                      GoneCase{"ReplacedByRename",
                               [](const std::string& p) {
                                   std::ofstream(p + ".new") << "edited\r\n";
                                   std::filesystem::rename(p + ".new", p);
                               },
                               "edited\r\nsecond\r\n\0third\r\n\0"s}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(LogWriterTest, ALogWhoseFolderWasRemovedLosesRecordsAndSaysSo) {
    const std::string folder = dir.File("gc20240115");
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(log.Create(folder + "/gc-abc-100000.txt", nullptr));
    log.WriteLogRecord("first\r\n");
    std::filesystem::remove_all(folder);
    log.WriteLogRecord("second\r\n");
    EXPECT_TRUE(log.LostRecords());
    EXPECT_EQ(log.LostRecordCount(), 1);
    EXPECT_NE(window.status[StatusField::LogWrite].find("not saved"), std::string::npos)
        << window.status[StatusField::LogWrite];
    EXPECT_FALSE(window.messages.empty());
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Something planted at the log's path before Start, or in its place during a run: the log is
// refused (at Start) or not reopened (during the run), the reason names what is there, and no
// byte goes anywhere else.
struct PlantedCase {
    const char* name;
    void (*plant)(const std::string& path, const std::string& victim);
    const char* reason;
};

const PlantedCase kPlanted[] = {
    {"LinkToAFile",
     [](const std::string& p, const std::string& v) {
         ASSERT_EQ(::symlink(v.c_str(), p.c_str()), 0);
     },
     "symbolic link"},
    {"DanglingLink",
     [](const std::string& p, const std::string& v) {
         std::filesystem::remove(v);
         ASSERT_EQ(::symlink(v.c_str(), p.c_str()), 0);
     },
     "symbolic link"},
    {"Fifo",
     [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
     "FIFO"},
    {"HardLink",
     [](const std::string& p, const std::string& v) { ASSERT_EQ(::link(v.c_str(), p.c_str()), 0); },
     "hard link"},
    {"Folder",
     [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); },
     "folder"},
};

class LogPathPlanted : public LogWriterTest, public ::testing::WithParamInterface<PlantedCase> {
  protected:
    std::string victim = dir.File("victim.txt");
    const std::string kVictimBytes = "someone else's file\n";
    void SetUp() override { std::ofstream(victim) << kVictimBytes; }
    // The victim as it was, or still missing when the link dangled.
    void ExpectVictimUntouched() {
        if (std::string(GetParam().name) == "DanglingLink")
            EXPECT_FALSE(std::filesystem::exists(victim));
        else
            EXPECT_EQ(test::ReadWholeFile(victim), kVictimBytes);
    }
};

TEST_P(LogPathPlanted, IsRefusedAtCreateWithoutBlocking) {
    GetParam().plant(path, victim);
    std::string reason;
    EXPECT_FALSE(log.Create(path, &reason));
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
    EXPECT_FALSE(log.IsOpen());
    log.WriteLogRecord("dropped\r\n");
    ExpectVictimUntouched();
}

TEST_P(LogPathPlanted, IsNotReopenedWhenPutInTheLogsPlace) {
    ASSERT_TRUE(log.Create(path, nullptr));
    log.WriteLogRecord("first\r\n");
    std::filesystem::remove(path);
    GetParam().plant(path, victim);
    log.WriteLogRecord("second\r\n");
    ExpectVictimUntouched();
    EXPECT_TRUE(log.LostRecords());
    ASSERT_EQ(window.messages.size(), 2u);  // the replacement, then the lost record
    EXPECT_NE(window.messages[0].text.find(path), std::string::npos);
    EXPECT_NE(window.messages[0].text.find(GetParam().reason), std::string::npos)
        << window.messages[0].text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LogPathPlanted, ::testing::ValuesIn(kPlanted),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(LogWriterTest, AMissingLogFolderSaysWhyItCouldNotBeMade) {
    // A folder that is not there because its parent is read-only (root ignores modes, not this).
    if (::access("/proc/sys", W_OK) == 0) GTEST_SKIP() << "/proc/sys is writable here";
    std::string reason;
    EXPECT_FALSE(log.Create("/proc/sys/gc20240115/gc-x-100000.txt", &reason));
    EXPECT_EQ(reason.find("the log folder /proc/sys/gc20240115 cannot be made ("), 0u) << reason;
    EXPECT_EQ(reason.find("No such file"), std::string::npos) << reason;
}

}  // namespace
}  // namespace vx
