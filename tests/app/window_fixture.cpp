/*
 * Builds a main window on a scripted device and a test clock, then drives it as a user and a sound
 * card would. Blocks pushed by Feed are counted on another thread, so the readers either settle
 * the window first or hold its access lock.
 */
#include "window_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "support/signals.h"

namespace vx::test {

// The device is owned by the setup, then the window, so the plain pointer kept here must not
// outlive them. `configure` runs last and can override any default.
MainWindow& WindowTest::Make(const std::vector<std::string>& args,
                             const std::function<void(WindowSetup&)>& configure) {
    std::vector<const char*> argv{"vextrion-window"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    WindowSetup setup;
    setup.commandLine = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    setup.programFolder = folder.Slash();
    setup.clock = &clock;
    setup.messages = &messages;
    setup.viewer = &viewer;
    setup.watchSignals = false;
    setup.onClosed = [this] { ++closedCalls; };
    auto scripted = std::make_unique<ScriptedDevice>();
    device = scripted.get();
    setup.input = std::move(scripted);
    if (configure) configure(setup);
    window = std::make_unique<MainWindow>(std::move(setup));
    return *window;
}

StartupResult WindowTest::StartUp(const std::vector<std::string>& args,
                                  const std::function<void(WindowSetup&)>& configure) {
    Make(args, configure);
    return window->Startup();
}

// Each block moves the clock by 100 ms, so 600 blocks make a minute.
void WindowTest::Feed(const CaptureBlock& block, int count) {
    for (int i = 0; i < count; ++i) {
        // The clock first: the counting thread may take the block as soon as it is pushed.
        clock.Advance(100);
        device->Push(block);
        window->DrainCapture();
    }
}

// A failed assertion leaves only this helper; the calling test goes on.
void WindowTest::Click(Control control) {
    auto* button = qobject_cast<QAbstractButton*>(window->controls()[control]);
    ASSERT_NE(button, nullptr);
    button->click();
}

// Handles events at least once, even for 0 ms.
void WindowTest::Spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

std::string WindowTest::Text(Control control) const {
    window->Settle();
    return window->ops().Text(control, 100000);
}

// The lock is held until the state has been copied out.
MeasurementState WindowTest::State() const {
    const auto held = window->access().Lock();
    return window->meter().state;
}

uint64_t WindowTest::BlocksDelivered() const {
    const auto held = window->access().Lock();
    return window->input().BlocksDelivered();
}

bool WindowTest::Enabled(Control control) const {
    window->Settle();
    return window->controls()[control]->isEnabled();
}

// Clicks start 200 frames apart from frame 100, so three fall at 100, 300 and 500. The extra frame
// keeps the signal from ending short of the one block taken.
CaptureBlock ClickBlock(int clicks) {
    const size_t frames = kBlockBytes / kBlockAlign + 1;
    SignalBuilder signal(frames);
    for (int i = 0; i < clicks; ++i) signal.Click(100 + static_cast<size_t>(i) * 200, 2, 20000);
    return CutBlocks(signal.Bytes()).front();
}

CaptureBlock QuietBlock() {
    return ClickBlock(0);
}

}  // namespace vx::test
