// The engine's window operations taken over to the GUI thread: in order, from another thread,
// and one waiting step per control however long the GUI thread stands still.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <string>
#include <thread>

#include "app/gui_queue.h"
#include "app/queued_window_ops.h"
#include "support/recording_window.h"

namespace vx::test {
namespace {

// Works the events at least once, even for 0 ms, and then until the time is up. Queued steps reach
// the target in here unless a test calls Flush itself.
void Spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

class GuiQueueTest : public ::testing::Test {
  protected:
    GuiQueueTest() {
        // While this returns true, a wake leaves the steps waiting. It stands for the GUI thread
        // being busy with the meter.
        queue.held = [this] { return guiBusy; };
    }
    QObject gui;
    GuiQueue queue{&gui};
    RecordingWindow target;
    // Holds on to `target` and `queue`, so it is declared after them; `queue` in turn needs `gui`
    // first.
    QueuedWindowOps ops{target, queue};
    bool guiBusy = false;
};

TEST_F(GuiQueueTest, NothingIsDoneOffTheGuiThreadAndAllIsDoneInOrderByTheFlush) {
    std::thread counting([this] {
        ops.SetText(Control::MinuteCountLine, " Count = 1");
        ops.ShowMessage("first", "", MessageIcon::Warning, true);
        ops.StartTimer(kBlinkTimerId, 500);
        ops.ShowMessage("second", "", MessageIcon::Warning, true);
        ops.OpenWithShell("/tmp/log.txt");
    });
    // After the join all five calls have been made, yet the target is untouched, because no events
    // have been worked on this thread.
    counting.join();
    EXPECT_TRUE(target.messages.empty());
    EXPECT_EQ(target.text(Control::MinuteCountLine), "");
    // The wake that the first step posted.
    Spin(20);
    ASSERT_EQ(target.messages.size(), 2u);
    EXPECT_EQ(target.messages[0].text, "first");
    EXPECT_EQ(target.messages[1].text, "second");
    EXPECT_EQ(target.text(Control::MinuteCountLine), " Count = 1");
    EXPECT_EQ(target.timers.at(kBlinkTimerId), 500);
    EXPECT_EQ(target.shellOpened, std::vector<std::string>{"/tmp/log.txt"});
    EXPECT_EQ(queue.Waiting(), 0u);
}

TEST_F(GuiQueueTest, AStandingGuiThreadKeepsOneStepPerControlWithItsLastValue) {
    guiBusy = true;
    // Texts, the enabled state, the repaint and the status field each replace their own waiting
    // step, so 6000 rounds leave five. Message boxes are not merged: one at every thousandth block
    // makes six.
    std::thread counting([this] {
        for (int block = 1; block <= 6000; ++block) {
            ops.SetText(Control::MinuteCountLine, " Count = " + std::to_string(block));
            ops.SetText(Control::IntervalLine, std::to_string(block));
            ops.SetEnabled(Control::LogLabel, block % 2 == 0);
            ops.RequestRepaint(RepaintArea::Scope);
            ops.ShowStatus(StatusField::LostSamples, std::to_string(block));
            if (block % 1000 == 0)
                ops.ShowMessage(std::to_string(block), "", MessageIcon::Warning, true);
        }
    });
    counting.join();
    // Five keyed steps and the six boxes, each as it came.
    EXPECT_EQ(queue.Waiting(), 5u + 6u);
    Spin(20);
    EXPECT_TRUE(target.messages.empty()) << "flushed while the GUI held the meter";
    guiBusy = false;
    // Flushed by hand, so the result does not hang on another wake coming.
    queue.Flush();
    EXPECT_EQ(target.text(Control::MinuteCountLine), " Count = 6000");
    EXPECT_EQ(target.text(Control::IntervalLine), "6000");
    // The last block, 6000, is even, so the last value given was true.
    EXPECT_TRUE(target.at(Control::LogLabel).enabled);
    // Of 6000 writes the control sees one, with the last text.
    EXPECT_EQ(target.at(Control::MinuteCountLine).textSets, 1);
    EXPECT_EQ(target.repaints.size(), 1u);
    EXPECT_EQ(target.status.at(StatusField::LostSamples), "6000");
    ASSERT_EQ(target.messages.size(), 6u);
    EXPECT_EQ(target.messages.back().text, "6000");
    // After the flush a change waits again, once.
    ops.SetText(Control::MinuteCountLine, "again");
    // Called on the GUI thread this time, and it still waits for the flush; the second text takes
    // the place of the first.
    ops.SetText(Control::MinuteCountLine, "again and again");
    EXPECT_EQ(queue.Waiting(), 1u);
    queue.Flush();
    EXPECT_EQ(target.text(Control::MinuteCountLine), "again and again");
}

}  // namespace
}  // namespace vx::test
