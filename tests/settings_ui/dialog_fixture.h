/*
 * Shared set-up for the settings dialog tests: a meter record wired to a recording window, a
 * hand-set clock, a marker-counting graph sink and a fake device host. A test opens the dialog,
 * works its controls, then reads the record, window, sink and host to see what was applied. Open
 * must come before the control and button helpers, which go through a pointer that is null until
 * then. The record outlives each dialog, so a second Open in one test starts from what the first
 * left behind.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "display/trend_plotter.h"
#include "present/meter.h"
#include "settings/dialog/settings_dialog.h"
#include "support/recording_window.h"

namespace vx::test {

class FakeDialogHost : public DialogHost {
  public:
    int DeviceCount() override { return static_cast<int>(names.size()); }
    std::string DeviceName(int index) override {
        return index >= 0 && index < DeviceCount() ? names[static_cast<size_t>(index)] : "";
    }
    // Notes the index the record holds at the moment of the call, so a test can tell that the new
    // choice was stored before the reopen. With no record attached it notes -2.
    void ReopenDevice() override { reopenedOn.push_back(deviceIndexOf ? *deviceIndexOf : -2); }

    std::vector<std::string> names{"Line In (USB Audio)", "USB Mic 2"};
    const int32_t* deviceIndexOf = nullptr;  // the record's device index, read at each reopen
    std::vector<int32_t> reopenedOn;
};

class CountingTrend : public TrendGraphSink {
  public:
    void DrawTraceSegment(Trace, int, int, int, int) override {}
    void DrawUnitChangeMarker() override { ++markers; }
    int markers = 0;
};

// A meter as after a startup whose device opened, a host with two devices, and the dialog.
class DialogTest : public ::testing::Test {
  protected:
    DialogTest() : clock(0, LocalTime{2024, 1, 15, 9, 30, 0}) {
        ApplyStartupSettings(meter.settings);
        ApplyStartupGraphSettings(meter.settings);
        meter.window = &window;
        meter.clock = &clock;
        meter.trend = &trend;
        meter.names.programFolder = "/opt/counter/";
        meter.names.deviceName = "Line In (USB Audio)";
        meter.names.logFolder = "/opt/counter/gc20240115";
        meter.names.logBaseName = "gc-LineIn(U-*";
        meter.names.logFilePath = "/opt/counter/gc20240115/gc-LineIn(U-*.txt";
        meter.names.settingsFilePath = "/opt/counter/LineIn(U.ini";
        host.deviceIndexOf = &meter.settings.deviceIndex;
    }

    SettingsDialog& Open() {
        // The new dialog is built before the old one is destroyed; references from an earlier Open
        // dangle afterwards.
        dialog = std::make_unique<SettingsDialog>(meter, host);
        return *dialog;
    }
    template <class W>
    W* Get(DialogControl id) {
        auto* w = qobject_cast<W*>(dialog->control(id));
        EXPECT_NE(w, nullptr) << static_cast<int>(id);
        return w;
    }
    QComboBox* Combo(DialogControl id) { return Get<QComboBox>(id); }
    QLineEdit* Edit(DialogControl id) { return Get<QLineEdit>(id); }
    QAbstractButton* Button(DialogControl id) { return Get<QAbstractButton>(id); }
    void Click(int id) { dialog->button(id)->click(); }
    void ClickOk() { Click(1); }
    void ClickCancel() { Click(2); }
    void ClickDefault() { Click(1000); }

    Meter meter;
    RecordingWindow window;
    ManualClock clock;
    CountingTrend trend;
    FakeDialogHost host;
    std::unique_ptr<SettingsDialog> dialog;
};

}  // namespace vx::test
