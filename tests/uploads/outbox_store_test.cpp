// The SQLite outbox: order, removal, the bound with its count, what survives a reopen and a
// kill -9 in the middle of writing, and the paths it refuses.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "uploads/outbox_store.h"
#include "uploads/upload_libraries.h"

namespace vx {
namespace {

// Builds the minute that closes at `end`, with figures derived from `counts`, so a row can be
// recognised by its counts. Odd counts also carry a dead-time value and even ones leave it unset:
// 121 gives 121.25, 98 gives none.
OutboxEntry Minute(int64_t end, int counts) {
    OutboxEntry e;
    e.timeUtc = end;
    e.minute.startUtc = end - 60;
    e.minute.endUtc = end;
    e.minute.counts = counts;
    e.minute.cpm = static_cast<double>(counts);
    e.minute.cpmLow = counts * 0.8;
    e.minute.cpmHigh = counts * 1.2;
    e.minute.usvH = counts / 150.0;
    e.minute.conversionFactor = 150;
    if (counts % 2) e.minute.cpmDeadTimeCorrected = counts + 0.25;
    return e;
}

class OutboxStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without
        // SQLite.
        ASSERT_TRUE(LoadSqlite(&error)) << error;
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/vx_outbox_XXXXXX";
        folder_ = ::mkdtemp(pattern);
        path_ = folder_ + "/outbox.sqlite";
    }
    // Removes the whole folder, as SQLite can leave -wal and -shm files beside the database.
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::unique_ptr<OutboxStore> Open(size_t capacity = kOutboxCapacity) {
        std::string error;
        auto store = OutboxStore::Open(path_, capacity, &error);
        // ASSERT_TRUE works just in functions that return void, so this one reports the error and
        // still returns the store.
        EXPECT_TRUE(store) << error;
        return store;
    }
    std::string folder_, path_;
};

TEST_F(OutboxStoreTest, EntriesComeBackInOrderWithTheirFiguresAndLeaveWhenRemoved) {
    auto store = Open();
    std::string error;
    OutboxEntry event;
    event.kind = EntryKind::Event;
    event.timeUtc = 1000;
    // The text has a character outside ASCII, so the comparison below also shows that UTF-8 comes
    // back byte for byte.
    event.eventJson = R"({"event":"alarm","text":"µSv/h"})";
    ASSERT_TRUE(store->Add({Minute(960, 121), Minute(1020, 98), event}, &error)) << error;
    EXPECT_EQ(store->pending(), 3u);
    const std::vector<OutboxEntry> rows = store->Oldest(10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(rows[0].id, rows[1].id);
    EXPECT_EQ(rows[0].minute.counts, 121);
    EXPECT_EQ(rows[0].minute.startUtc, 900);
    EXPECT_DOUBLE_EQ(rows[0].minute.cpmHigh, 121 * 1.2);
    EXPECT_EQ(rows[0].minute.cpmDeadTimeCorrected, 121.25);
    EXPECT_FALSE(rows[1].minute.cpmDeadTimeCorrected);
    EXPECT_EQ(rows[1].minute.conversionFactor, 150);
    EXPECT_EQ(rows[2].kind, EntryKind::Event);
    EXPECT_EQ(rows[2].eventJson, event.eventJson);
    // Takes out the two outer rows and reports 1 dropped and a delivery at 5000 in the same call;
    // the middle minute, with 98 counts, must be what stays.
    ASSERT_TRUE(store->Remove({rows[0].id, rows[2].id}, 1, 5000, &error)) << error;
    EXPECT_EQ(store->pending(), 1u);
    EXPECT_EQ(store->dropped(), 1u);
    EXPECT_EQ(store->lastDeliveredUtc(), 5000);
    EXPECT_EQ(store->Oldest(10).front().minute.counts, 98);
}

TEST_F(OutboxStoreTest, AFullOutboxDropsTheOldestAndCountsThemAcrossAReopen) {
    {
        auto store = Open(5);
        std::string error;
        // Eight entries into room for five push out counts 1, 2 and 3 and leave 4 to 8.
        for (int i = 1; i <= 8; ++i) ASSERT_TRUE(store->Add({Minute(60 * i, i)}, &error)) << error;
        EXPECT_EQ(store->pending(), 5u);
        EXPECT_EQ(store->dropped(), 3u);
        ASSERT_TRUE(store->Remove({store->Oldest(1)[0].id}, 0, 777, &error));
    }
    // The first store was closed at the end of the block above, so these figures must come from
    // the file.
    auto again = Open(5);
    EXPECT_EQ(again->pending(), 4u);
    EXPECT_EQ(again->dropped(), 3u);
    EXPECT_EQ(again->lastDeliveredUtc(), 777);
    const std::vector<OutboxEntry> rows = again->Oldest(10);
    ASSERT_EQ(rows.size(), 4u);
    // Count 4 was removed before the reopen, so 5 to 8 remain, oldest first.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].minute.counts, 5 + int(i));
}

TEST_F(OutboxStoreTest, AKillInTheMiddleOfWritingLosesNoCommittedEntry) {
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    // The child opens its own store after the fork, and the parent opens one when the child is
    // dead, because an SQLite connection must not be carried across a fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        std::string error;
        auto store = OutboxStore::Open(path_, kOutboxCapacity, &error);
        // Writes until it is killed. If the store does not open, the loop is skipped and the child
        // exits by itself, which the WIFSIGNALED check below catches.
        for (int i = 1; store; ++i) {
            if (!store->Add({Minute(60 * i, i)}, &error)) ::_exit(2);
            // Told only once Add has returned: the entry is committed.
            if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(3);
        }
        ::_exit(1);
    }
    ::close(acks[1]);
    // Waits for 40 confirmed entries, so the kill lands while the child is still adding. If the
    // child dies early, read returns 0 and ends the wait, since the parent has closed its own
    // write end.
    int acked = 0, n = 0;
    while (acked < 40 && ::read(acks[0], &n, sizeof n) == sizeof n) acked = n;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto store = Open();
    const std::vector<OutboxEntry> rows = store->Oldest(100000);
    // There may be more rows than confirmations, as an entry can be committed before its number is
    // read here. Fewer would mean a loss.
    ASSERT_GE(rows.size(), static_cast<size_t>(acked));
    // Counts must run 1, 2, 3 and so on, which also shows there is no gap or half-written row.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].minute.counts, int64_t(i) + 1);
}

TEST_F(OutboxStoreTest, ALinkOrAFolderInItsPlaceIsRefused) {
    ASSERT_EQ(::symlink((folder_ + "/elsewhere").c_str(), path_.c_str()), 0);
    std::string error;
    EXPECT_FALSE(OutboxStore::Open(path_, 10, &error));
    EXPECT_NE(error.find("not a regular file of its own"), std::string::npos) << error;
    // The link's target did not exist, so finding it now would mean that the open had followed the
    // link.
    std::ifstream probe(folder_ + "/elsewhere");
    EXPECT_FALSE(probe.good());
    ::unlink(path_.c_str());
    // The main path is free again, so this refusal has to come from the link in place of SQLite's
    // -wal file.
    ASSERT_EQ(::symlink((folder_ + "/elsewhere").c_str(), (path_ + "-wal").c_str()), 0);
    EXPECT_FALSE(OutboxStore::Open(path_, 10, &error));
}

}  // namespace
}  // namespace vx
