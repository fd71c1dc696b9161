// The bounded queue in front of the broker, and the rate window of the metrics.
#include "fleet/outbox.h"

#include <gtest/gtest.h>

#include "fleet/rate_window.h"

namespace vx {
namespace {

std::vector<std::string> Drain(Outbox& box) {
    std::vector<std::string> out;
    while (Outbox::Entry* e = box.NextUnsent()) {
        e->sent = true;
        out.push_back(e->payload);
    }
    return out;
}

TEST(Outbox, FullDropsTheOldestAndCountsThem) {
    Outbox box(3);
    for (int i = 1; i <= 5; ++i) box.Push(std::to_string(i));
    EXPECT_EQ(box.size(), 3u);
    EXPECT_EQ(box.dropped(), 2u);
    EXPECT_EQ(Drain(box), (std::vector<std::string>{"3", "4", "5"}));
}

TEST(Outbox, EntriesStayUntilAcknowledgedAndGoAgainAfterAReconnect) {
    Outbox box(10);
    for (int i = 1; i <= 4; ++i) box.Push(std::to_string(i));
    std::vector<uint64_t> seqs;
    while (Outbox::Entry* e = box.NextUnsent()) {
        e->sent = true;
        seqs.push_back(e->seq);
    }
    ASSERT_EQ(seqs.size(), 4u);
    box.Acknowledge(seqs[1]);  // out of order: nothing leaves before the first
    EXPECT_EQ(box.size(), 4u);
    box.Acknowledge(seqs[0]);
    EXPECT_EQ(box.size(), 2u);
    box.MarkAllUnsent();  // the connection broke with 3 and 4 unacknowledged
    EXPECT_EQ(Drain(box), (std::vector<std::string>{"3", "4"}));
    box.Acknowledge(seqs[0]);  // a late duplicate acknowledgement changes nothing
    EXPECT_EQ(box.size(), 2u);
}

TEST(Outbox, AnAcknowledgedEntryIsNotSentAgain) {
    Outbox box(10);
    box.Push("a");
    box.Push("b");
    Outbox::Entry* a = box.NextUnsent();
    a->sent = true;
    const uint64_t seqA = a->seq;
    Outbox::Entry* b = box.NextUnsent();
    b->sent = true;
    box.Acknowledge(b->seq);
    box.MarkAllUnsent();
    EXPECT_EQ(Drain(box), (std::vector<std::string>{"a"}));
    box.Acknowledge(seqA);
    EXPECT_TRUE(box.empty());
}

TEST(Outbox, DroppingWhileSendingKeepsTheOrder) {
    Outbox box(2);
    box.Push("1");
    box.NextUnsent()->sent = true;
    box.Push("2");
    box.Push("3");  // drops "1", which was in flight
    EXPECT_EQ(Drain(box), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(box.dropped(), 1u);
}

TEST(RateWindow, OneAndFiveMinutesOfBlocks) {
    RateWindow w;
    EXPECT_EQ(w.Cpm(RateWindow::kMinuteBlocks), 0.0);
    // 300 blocks (half a minute) with one pulse every 10 blocks: 30 pulses, 60 CPM.
    for (int i = 0; i < 300; ++i) w.Add(i % 10 == 0 ? 1 : 0);
    EXPECT_DOUBLE_EQ(w.Cpm(RateWindow::kMinuteBlocks), 60.0);
    EXPECT_DOUBLE_EQ(w.Cpm(RateWindow::kFiveMinuteBlocks), 60.0);
    // Then five minutes of 2 pulses per block (1200 CPM): the one-minute window forgets first.
    for (int i = 0; i < 600; ++i) w.Add(2);
    EXPECT_DOUBLE_EQ(w.Cpm(RateWindow::kMinuteBlocks), 1200.0);
    EXPECT_DOUBLE_EQ(w.Cpm(RateWindow::kFiveMinuteBlocks), (30.0 + 1200.0) * 600.0 / 900.0);
    for (int i = 0; i < 2400; ++i) w.Add(2);
    EXPECT_DOUBLE_EQ(w.Cpm(RateWindow::kFiveMinuteBlocks), 1200.0);
    for (int i = 0; i < 600; ++i) w.Add(0);
    EXPECT_DOUBLE_EQ(w.Cpm(RateWindow::kMinuteBlocks), 0.0);
    EXPECT_DOUBLE_EQ(w.Cpm(RateWindow::kFiveMinuteBlocks), 960.0);
}

}  // namespace
}  // namespace vx
