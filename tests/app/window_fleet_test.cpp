// The window's alarms: the red status line, the desktop notification over a real D-Bus daemon,
// and the alarm-level dialog of the Setting menu with its own file.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <cstdlib>

#include "../fleet/servers.h"
#include "fleet/alarm_file.h"
#include "support/file_size_limit.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

class RecordingNotifier final : public DesktopNotifier {
  public:
    void Notify(const std::string& summary, const std::string& body) override {
        shown.emplace_back(summary, body);
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

class WindowAlarms : public WindowTest {
  protected:
    void StartWith(const std::vector<std::string>& args) {
        ASSERT_EQ(StartUp(args, [this](WindowSetup& s) { s.notifier = &notifier; }),
                  StartupResult::Capturing);
    }
    // One minute of 600 blocks with a click every `every` blocks.
    void Minute(int every) {
        for (int b = 0; b < 600; ++b)
            Feed(every > 0 && b % every == 0 ? ClickBlock(1) : QuietBlock());
    }
    RecordingNotifier notifier;
};

TEST_F(WindowAlarms, AnAlarmIsRedInTheStatusLineAndANotification) {
    // Factor 150: a click every 10 blocks is 60 CPM, 0.4 µSv/h.
    StartWith({"--warn-usv-h", "0.3"});
    Click(Control::StartButton);
    Minute(10);
    const QString line = window->statusLine().text();
    EXPECT_TRUE(line.contains(QStringLiteral("ALARM: warning"))) << line.toStdString();
    EXPECT_TRUE(window->statusLine().styleSheet().contains(QStringLiteral("#d00000")));
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].first, "Vextrion: warning");
    EXPECT_NE(notifier.shown[0].second.find("0.4000"), std::string::npos);

    Minute(0);  // quiet: below 0.8 x the level
    EXPECT_FALSE(window->statusLine().text().contains(QStringLiteral("ALARM")));
    EXPECT_TRUE(window->statusLine().styleSheet().isEmpty());
    EXPECT_EQ(notifier.shown.size(), 1u) << "a cleared level is no notification";
}

// Works the dialog it is given instead of running its loop.
class LevelDialogs final : public DialogRunner {
  public:
    void Run(QDialog& dialog) override {
        auto* warn = dialog.findChild<QLineEdit*>(QStringLiteral("warnLevel"));
        auto* alarm = dialog.findChild<QLineEdit*>(QStringLiteral("alarmLevel"));
        ASSERT_TRUE(warn && alarm);
        shownWarn = warn->text().toStdString();
        warn->setText(QString::fromStdString(typedWarn));
        alarm->setText(QString::fromStdString(typedAlarm));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    std::string typedWarn, typedAlarm, shownWarn;
};

TEST_F(WindowAlarms, TheDialogStoresTheLevelsInTheirOwnFile) {
    LevelDialogs dialogs;
    ASSERT_EQ(StartUp({},
                      [&](WindowSetup& s) {
                          s.notifier = &notifier;
                          s.dialogs = &dialogs;
                      }),
              StartupResult::Capturing);
    const std::string settingsFile = window->meter().names.settingsFilePath;
    const std::string alarmFile = window->fleet()->alarmFilePath();
    EXPECT_EQ(alarmFile, AlarmFilePath(settingsFile));

    dialogs.typedWarn = "lots";  // refused: the dialog stays open, nothing changes
    dialogs.typedAlarm = "1";
    window->OnCommand(kIdMenuAlarmLevels, kNotifyClicked);
    EXPECT_EQ(window->fleet()->levels(), AlarmLevels{});

    dialogs.typedWarn = "0.5";
    dialogs.typedAlarm = "1.25";
    window->OnCommand(kIdMenuAlarmLevels, kNotifyClicked);
    EXPECT_EQ(window->fleet()->levels(), (AlarmLevels{0.5, 1.25}));
    EXPECT_EQ(LoadAlarmLevels(alarmFile), (AlarmLevels{0.5, 1.25}));
    window->OnCommand(kIdMenuAlarmLevels, kNotifyClicked);
    EXPECT_EQ(dialogs.shownWarn, "0.5") << "the dialog opens with the levels in force";

    window->close();
    // The settings file holds its own keys only.
    const std::string settings = ReadWholeFile(settingsFile);
    EXPECT_FALSE(settings.empty());
    EXPECT_EQ(settings.find("usv"), std::string::npos);
    EXPECT_EQ(settings.find("ALARM"), std::string::npos);
}

// As the other settings on the command line: applied over the stored levels and kept at close,
// in their own file.
TEST_F(WindowAlarms, CommandLineLevelsAreKeptAtCloseInTheirOwnFile) {
    StartWith({"--warn-usv-h", "0.5"});
    const std::string settingsFile = window->meter().names.settingsFilePath;
    const std::string alarmFile = window->fleet()->alarmFilePath();
    EXPECT_EQ(window->fleet()->levels(), (AlarmLevels{0.5, 0.0}));
    window->close();
    EXPECT_EQ(LoadAlarmLevels(alarmFile), (AlarmLevels{0.5, 0.0}));
    const std::string settings = ReadWholeFile(settingsFile);
    EXPECT_FALSE(settings.empty());
    EXPECT_EQ(settings.find("usv"), std::string::npos);
    EXPECT_EQ(settings.find("ALARM"), std::string::npos);
}

// The window's metrics count the losses as a run without a window does: the blocks the device
// dropped and its overflows, and the log's records that did not reach the disk.
TEST_F(WindowAlarms, TheMetricsCountCaptureOverrunsAndLogWriteFailures) {
    StartWith({"--metrics", "127.0.0.1:0"});
    const MetricsServer* server = window->fleet()->outputs().metrics();
    ASSERT_NE(server, nullptr);
    device->stats.bytesLost = 287 * kBlockBytes;
    device->stats.blocksLost = 287;
    device->stats.inputOverflows = 2;
    Click(Control::StartButton);
    {
        const FileSizeLimit noRoom(0);
        // Five minutes: the log's 5-minute record cannot be written.
        device->Push(QuietBlock(), 3001);
        window->DrainCapture();
    }
    Feed(QuietBlock());
    const std::string page = HttpGet(server->port(), "/metrics").body;
    const auto value = [&page](const std::string& name) {
        const size_t at = page.find("\n" + name + "{");
        if (at == std::string::npos) return std::string("(none)");
        const size_t from = page.find("} ", at) + 2;
        return page.substr(from, page.find('\n', from) - from);
    };
    EXPECT_EQ(value("vextrion_capture_overruns_total"), "289") << page;
    EXPECT_EQ(value("vextrion_log_write_failures_total"), "1") << page;
}

// The address as bound, with the port the system chose, stays in the status line.
TEST_F(WindowAlarms, TheMetricsAddressIsInTheStatusLine) {
    StartWith({"--metrics", "127.0.0.1:0"});
    const MetricsServer* server = window->fleet()->outputs().metrics();
    ASSERT_NE(server, nullptr);
    const QString url =
        QStringLiteral("Metrics at http://127.0.0.1:%1/metrics").arg(server->port());
    QElapsedTimer waited;
    waited.start();
    while (!window->statusLine().text().contains(url) && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(window->statusLine().text().contains(url))
        << window->statusLine().text().toStdString();
    Click(Control::StartButton);
    Minute(10);
    EXPECT_TRUE(window->statusLine().text().contains(url)) << "a minute later";
}

// The window opens without waiting for the broker; one that turns out unusable is told in the
// status line when the link knows it, and the measurement goes on.
TEST_F(WindowAlarms, AnUnusableBrokerIsToldInTheStatusLineAfterTheWindowOpens) {
    QElapsedTimer timer;
    timer.start();
    StartWith({"--mqtt", "mqtt://no-such-host.invalid"});
    EXPECT_LT(timer.elapsed(), 1500) << "the window waited for the broker";
    // processEvents returns at once when nothing is pending: wait by the clock, up to 6 s.
    QElapsedTimer waited;
    waited.start();
    while (!window->statusLine().text().contains(QStringLiteral("unknown host")) &&
           waited.elapsed() < 6000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    const QString line = window->statusLine().text();
    EXPECT_TRUE(line.contains(QStringLiteral("cannot use the broker"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("unknown host \"no-such-host.invalid\"")))
        << line.toStdString();
    Click(Control::StartButton);
    Minute(10);
    // The start, the minute's state and its event wait for the broker.
    EXPECT_EQ(window->fleet()->outputs().mqtt()->Stats().queued, 3u);
}

// A notification service of the test's own on a real D-Bus daemon: it records each Notify.
class NotificationService final : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Notify")) return false;
        calls.push_back(message.arguments());
        connection.send(message.createReply(QVariant::fromValue(1u)));
        return true;
    }
    std::vector<QList<QVariant>> calls;
};

TEST(DesktopNotifierTest, ReachesTheSessionsNotificationServiceAndNeverWaits) {
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    // The daemon's bus in the session bus's place: the process's session bus is whichever an
    // earlier test of this binary met first.
    DesktopNotifier notifier(address.toStdString());
    QElapsedTimer timer;
    timer.start();
    notifier.Notify("Vextrion: alarm", "nobody listens yet");
    EXPECT_LT(timer.elapsed(), 1000) << "no service: nothing waits";

    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    NotificationService object;
    ASSERT_TRUE(
        service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &object));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    notifier.Notify("Vextrion: alarm", "alarm: 1.2000 \u00B5Sv/h reached the level");
    QElapsedTimer waited;
    waited.start();
    while (object.calls.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(object.calls.size(), 1u);
    const QList<QVariant>& args = object.calls[0];
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("Vextrion"));
    EXPECT_EQ(args[3].toString(), QStringLiteral("Vextrion: alarm"));
    EXPECT_EQ(args[4].toString(), QString::fromUtf8("alarm: 1.2000 \u00B5Sv/h reached the level"));
    service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}

}  // namespace
}  // namespace vx::test
