// Setting - Uploads against services started here on loopback: each service's figures as the
// senders have them, a Test that sends one real request off the GUI thread, and no secret in any
// text the dialog or the window shows.
#include <sys/stat.h>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <fstream>

#include "app/uploads_dialog.h"
#include "http_stub.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

const std::string kPassword = "pw-Xq7-never-shown";

enum Column { kService, kDelivered, kPending, kDropped, kError, kTest, kAnswer };

int64_t UtcNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs `step` with the dialog shown, in place of the dialog's own loop.
class StepDialogs final : public DialogRunner {
  public:
    void Run(QDialog& dialog) override {
        dialog.show();
        if (step) step(dialog);
        dialog.reject();
    }
    std::function<void(QDialog&)> step;
};

class UploadsWindow : public WindowTest {
  protected:
    // radmon and InfluxDB v1 in one uploads file, the radmon password in an owner-only file.
    void StartWith(HttpStub& radmon, HttpStub& influx) {
        const std::string secretPath = folder.Slash() + "radmon.pw";
        std::ofstream(secretPath) << kPassword << "\n";
        ::chmod(secretPath.c_str(), 0600);
        std::ofstream(folder.Slash() + "uploads.ini")
            << "[radmon]\nurl = " << radmon.Url()
            << "\nuser = ann\npassword-file = radmon.pw\n[influxdb]\nurl = " << influx.Url()
            << "\ndatabase = radiation\n";
        ASSERT_EQ(StartUp({"--uploads", folder.Slash() + "uploads.ini"},
                          [this](WindowSetup& s) { s.dialogs = &dialogs; }),
                  StartupResult::Capturing);
    }
    // One minute of 600 blocks, a click every 10: 60 CPM.
    void Minute() {
        for (int b = 0; b < 600; ++b) Feed(b % 10 == 0 ? ClickBlock(1) : QuietBlock());
    }
    // Lets the dialog refresh until `done` holds of its table (false after `timeout`).
    static bool SpinUntil(QTableWidget& table, const std::function<bool(QTableWidget&)>& done,
                          std::chrono::milliseconds timeout = 10s) {
        QElapsedTimer timer;
        timer.start();
        while (!done(table)) {
            if (timer.elapsed() > timeout.count()) return false;
            Spin(20);
        }
        return true;
    }
    static std::string Cell(QTableWidget& t, int row, int column) {
        QTableWidgetItem* item = t.item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
    // Every text the dialog shows: cells, headers, labels, buttons, tooltips, its title.
    static std::string AllTexts(QDialog& dialog) {
        std::string all = dialog.windowTitle().toStdString();
        for (auto* t : dialog.findChildren<QTableWidget*>())
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < t->columnCount(); ++c) all += "|" + Cell(*t, r, c);
        for (auto* l : dialog.findChildren<QLabel*>()) all += "|" + l->text().toStdString();
        for (auto* w : dialog.findChildren<QWidget*>()) all += "|" + w->toolTip().toStdString();
        for (auto* b : dialog.findChildren<QPushButton*>()) all += "|" + b->text().toStdString();
        return all;
    }
    StepDialogs dialogs;
};

TEST_F(UploadsWindow, EachServiceShowsItsDeliveryItsOutboxItsErrorAndATestThatNeverShowsTheSecret) {
    HttpStub radmon([](const StubRequest&) { return StubReply{200, "Incorrect password"}; });
    HttpStub influx([](const StubRequest&) { return StubReply{204, ""}; });
    StartWith(radmon, influx);

    // Before any minute a Test has nothing to send, and sends nothing.
    dialogs.step = [&](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("uploadsTable"));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(Cell(*table, 0, kService), "radmon");
        EXPECT_EQ(Cell(*table, 1, kService), "influxdb");
        EXPECT_EQ(Cell(*table, 1, kDelivered), "never");
        dialog.findChild<QPushButton*>(QStringLiteral("test-radmon"))->click();
        EXPECT_NE(Cell(*table, 0, kAnswer).find("none has closed yet"), std::string::npos)
            << Cell(*table, 0, kAnswer);
    };
    window->OnCommand(kIdMenuUploads, kNotifyClicked);
    EXPECT_TRUE(radmon.Requests().empty());

    const int64_t before = UtcNow();
    Click(Control::StartButton);
    Minute();
    Minute();
    ASSERT_TRUE(influx.WaitForRequests(2, 10s));
    ASSERT_TRUE(radmon.WaitForRequests(1, 10s));
    const int64_t after = UtcNow();

    std::string shown;
    dialogs.step = [&](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("uploadsTable"));
        ASSERT_NE(table, nullptr);
        // radmon refused the password: stopped, both minutes kept for after the fix.
        ASSERT_TRUE(SpinUntil(*table,
                              [](QTableWidget& t) {
                                  return Cell(t, 0, kPending) == "2" && Cell(t, 1, kPending) == "0";
                              }))
            << Cell(*table, 0, kPending) << " " << Cell(*table, 1, kPending);
        EXPECT_EQ(Cell(*table, 0, kDelivered), "never");
        EXPECT_EQ(Cell(*table, 0, kError),
                  "stopped until its settings are mended: wrong user or password");
        EXPECT_EQ(Cell(*table, 1, kError), "");
        EXPECT_EQ(Cell(*table, 1, kDropped), "0");
        // The delivery's time as the sender had it, in UTC.
        bool inRun = false;
        for (int64_t t = before; t <= after; ++t)
            inRun |= Cell(*table, 1, kDelivered) == LastDeliveredText(t);
        EXPECT_TRUE(inRun) << Cell(*table, 1, kDelivered);

        // A slow service: the click returns while the request is still out.
        radmon.SetAnswer([](const StubRequest&) { return StubReply{200, "OK", 1500ms}; });
        auto* test = dialog.findChild<QPushButton*>(QStringLiteral("test-radmon"));
        test->click();
        EXPECT_EQ(window->fleet()->uploads().TestOf(0).state, TestAnswer::State::Running);
        EXPECT_EQ(Cell(*table, 0, kAnswer), "sending...");
        EXPECT_FALSE(test->isEnabled()) << "one Test at a time";
        ASSERT_TRUE(
            SpinUntil(*table, [](QTableWidget& t) { return Cell(t, 0, kAnswer) != "sending..."; }));
        EXPECT_EQ(Cell(*table, 0, kAnswer), "delivered: OK");
        EXPECT_TRUE(test->isEnabled());

        // A reply that repeats the password: classified, and the password blanked out.
        radmon.SetAnswer([](const StubRequest&) { return StubReply{200, "who is " + kPassword}; });
        test->click();
        ASSERT_TRUE(
            SpinUntil(*table, [](QTableWidget& t) { return Cell(t, 0, kAnswer) != "sending..."; }));
        EXPECT_EQ(Cell(*table, 0, kAnswer).rfind("retry: unexpected reply \"who is ", 0), 0u)
            << Cell(*table, 0, kAnswer);

        dialog.findChild<QPushButton*>(QStringLiteral("test-influxdb"))->click();
        ASSERT_TRUE(
            SpinUntil(*table, [](QTableWidget& t) { return Cell(t, 1, kAnswer) != "sending..."; }));
        EXPECT_EQ(Cell(*table, 1, kAnswer), "delivered: HTTP 204");
        shown = AllTexts(dialog);
    };
    window->OnCommand(kIdMenuUploads, kNotifyClicked);

    // Each Test was one real request with the configured password: the newest minute.
    const std::vector<StubRequest> sent = radmon.Requests();
    ASSERT_EQ(sent.size(), 3u);
    auto minuteEnd = [](const std::string& target) { return target.substr(target.size() - 4); };
    EXPECT_EQ(minuteEnd(sent[0].target), "1:00") << sent[0].target;
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_NE(sent[i].target.find("password=" + kPassword), std::string::npos);
        EXPECT_NE(sent[i].target.find("&value=60&"), std::string::npos) << sent[i].target;
        EXPECT_EQ(minuteEnd(sent[i].target), "2:00") << "the newest minute: " << sent[i].target;
    }
    const std::vector<StubRequest> points = influx.Requests();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].body, points[1].body) << "InfluxDB overwrites the same point";

    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown.find(kPassword), std::string::npos) << shown;
    EXPECT_EQ(window->statusLine().text().toStdString().find(kPassword), std::string::npos);
}

TEST_F(UploadsWindow, ClosingTheWindowCancelsATestInFlight) {
    HttpStub radmon([](const StubRequest&) { return StubReply{200, "OK", 60s}; });
    HttpStub influx([](const StubRequest&) { return StubReply{204, ""}; });
    StartWith(radmon, influx);
    Click(Control::StartButton);
    Minute();
    ASSERT_TRUE(radmon.WaitForRequests(1, 10s));  // the sender's own, held by the service
    dialogs.step = [&](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("test-influxdb"))->click();
        influx.SetAnswer([](const StubRequest&) { return StubReply{204, "", 60s}; });
        dialog.findChild<QPushButton*>(QStringLiteral("test-influxdb"))->click();
    };
    window->OnCommand(kIdMenuUploads, kNotifyClicked);
    QElapsedTimer timer;
    timer.start();
    window->close();
    window.reset();
    // The senders get their two seconds at the close; the Test is cut at once.
    EXPECT_LT(timer.elapsed(), 10'000);
}

TEST_F(UploadsWindow, WithoutAnUploadsFileTheDialogSaysHowToHaveOne) {
    ASSERT_EQ(StartUp({}, [this](WindowSetup& s) { s.dialogs = &dialogs; }),
              StartupResult::Capturing);
    std::string text;
    dialogs.step = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QTableWidget*>(), nullptr);
        auto* none = dialog.findChild<QLabel*>(QStringLiteral("noUploads"));
        ASSERT_NE(none, nullptr);
        text = none->text().toStdString();
    };
    window->OnCommand(kIdMenuUploads, kNotifyClicked);
    EXPECT_NE(text.find("--uploads"), std::string::npos) << text;
}

}  // namespace
}  // namespace vx::test
