#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "engine/clock.h"
#include "log/log_writer.h"
#include "log/temp_folder.h"
#include "scripted_device.h"

namespace vx::test {

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    bool owned;
    bool windowVisible;  // was the main window on screen when the box came up
};

// Records the message boxes instead of showing them; `whileOpen` runs as if inside the box's
// own event loop.
class RecordingPresenter final : public MessagePresenter {
  public:
    void Show(QWidget* owner, std::string_view text, std::string_view caption,
              MessageIcon icon) override {
        shown.push_back({std::string(text), std::string(caption), icon, owner != nullptr,
                         owner && owner->isVisible()});
        if (whileOpen) whileOpen();
    }
    std::vector<ShownMessage> shown;
    std::function<void()> whileOpen;
};

class RecordingViewer final : public FileViewer {
  public:
    bool Open(const std::string& path) override {
        opened.push_back(path);
        return works;
    }
    std::vector<std::string> opened;
    bool works = true;  // false: as on a desktop without an opener
};

inline const LocalTime kTestStart{2012, 8, 15, 10, 0, 0};

// A main window on a scripted device, a manual clock and recorders, in a temporary folder.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest() : clock(1'000'000, kTestStart) {}

    // Creates the window; `configure` may change the device or the setup first.
    MainWindow& Make(const std::vector<std::string>& args = {},
                     const std::function<void(WindowSetup&)>& configure = {});
    StartupResult StartUp(const std::vector<std::string>& args = {},
                          const std::function<void(WindowSetup&)>& configure = {});

    // Feeds blocks as the device would, 0.1 s of the clock each, through the drain.
    void Feed(const CaptureBlock& block, int count = 1);
    void Click(Control control);
    // Lets the event loop run queued work (notifiers, posted events) for a moment.
    static void Spin(int ms = 0);

    std::string Text(Control control) const;
    // The meter's state and the device's count of blocks, read under the meter's hold (the
    // counting thread writes them).
    MeasurementState State() const;
    uint64_t BlocksDelivered() const;
    bool Enabled(Control control) const;
    std::string LogPath() const { return window->meter().names.logFilePath; }
    std::string LogBytes() const { return ReadWholeFile(LogPath()); }

    TempFolder folder;
    ManualClock clock;
    RecordingPresenter messages;
    RecordingViewer viewer;
    ScriptedDevice* device = nullptr;  // owned by the window
    std::unique_ptr<MainWindow> window;
    int closedCalls = 0;
};

// A block with `clicks` short pulses well apart, far above the startup threshold.
CaptureBlock ClickBlock(int clicks);
CaptureBlock QuietBlock();

}  // namespace vx::test
