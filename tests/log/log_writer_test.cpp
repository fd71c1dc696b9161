#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "log/cp932_bytes.h"
#include "log/log_writer.h"
#include "log/temp_folder.h"
#include "support/recording_window.h"

namespace vx {
namespace {

using namespace std::string_literals;

class LogWriterTest : public ::testing::Test {
  protected:
    test::TempFolder dir;
    test::RecordingWindow window;
    LogWriter log{&window};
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
    LogWriter other(&window);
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
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(log.IsOpen());
    log.WriteLogRecord("dropped");
    EXPECT_FALSE(log.LostRecords());
}

TEST_F(LogWriterTest, AFailedWriteIsToldOnceAndLaterRecordsAreStillTried) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::string reason;
    ASSERT_TRUE(log.Create("/dev/full", &reason)) << reason;
    log.WriteLogRecord("first");
    ASSERT_EQ(window.messages.size(), 1u);
    const auto& m = window.messages[0];
    EXPECT_NE(m.text.find("/dev/full"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("No space left on device"), std::string::npos) << m.text;
    EXPECT_EQ(m.icon, MessageIcon::Warning);
    EXPECT_TRUE(m.owned);
    EXPECT_TRUE(log.LostRecords());
    log.WriteLogRecord("second");
    log.WriteLogRecord("third");
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(log.LostRecordCount(), 3);
    const std::string status = window.status[StatusField::LogWrite];
    EXPECT_NE(status.find("3"), std::string::npos) << status;
    EXPECT_NE(status.find("No space left on device"), std::string::npos) << status;

    // A new file starts with a clean record.
    log.Close();
    ASSERT_TRUE(log.Create(path, nullptr));
    EXPECT_FALSE(log.LostRecords());
    EXPECT_EQ(window.status[StatusField::LogWrite], "");
}

}  // namespace
}  // namespace vx
