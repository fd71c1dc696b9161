// Draws the real main window offscreen through a measurement of made clicks and saves it as a
// picture, to look at the layout, the panels and the Japanese texts.
//
//   window_shot OUT.png [MINUTES] [en]
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/gui_font.h"
#include "app/main_window.h"
#include "log/temp_folder.h"
#include "scripted_device.h"
#include "settings/dialog/ui_text.h"
#include "support/signals.h"

namespace {

class NoBoxes final : public vx::MessagePresenter {
  public:
    void Show(QWidget*, std::string_view text, std::string_view, vx::MessageIcon) override {
        // A string_view need not end in a null character, so the length is passed along.
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};
class NoViewer final : public vx::FileViewer {
  public:
    bool Open(const std::string&) override { return true; }
};

// A block with Poisson clicks of about `cpm` per minute.
vx::CaptureBlock BlockWithClicks(std::mt19937& random, double cpm) {
    const size_t frames = vx::kBlockBytes / vx::kBlockAlign + 1;
    vx::test::SignalBuilder signal(frames);
    // A block stands for 100 ms, so a minute has 600: 160 per minute means about 0.27 clicks a
    // block, and most blocks have none.
    std::poisson_distribution<int> clicks(cpm / 600.0);
    std::uniform_int_distribution<size_t> at(0, frames - 20);
    std::uniform_int_distribution<int> noise(-200, 200);
    for (size_t i = 0; i < frames; ++i)
        signal.left(i) = signal.right(i) = static_cast<int16_t>(noise(random));
    // The count is drawn once, in the loop's initializer; positions are independent, so clicks may
    // overlap.
    for (int c = clicks(random); c > 0; --c) signal.Click(at(random), 3, 21000);
    return vx::test::CutBlocks(signal.Bytes()).front();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_shot OUT.png [MINUTES]\n");
        return 2;
    }
    const int minutes = argc > 2 ? std::atoi(argv[2]) : 12;
    // Must come before the QApplication, which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vx::InstallGuiLook();
    if (argc > 3 && std::string(argv[3]) == "en") vx::InstallEnglishTexts();

    vx::test::TempFolder folder;
    // The clock, the presenter and the viewer are handed over as plain pointers, so they are
    // declared before the window and outlive it.
    vx::ManualClock clock(1000, {2012, 8, 15, 10, 0, 0});
    NoBoxes boxes;
    NoViewer viewer;
    vx::WindowSetup setup;
    setup.programFolder = folder.Slash();
    setup.clock = &clock;
    setup.messages = &boxes;
    setup.viewer = &viewer;
    setup.watchSignals = false;
    auto device =
        std::make_unique<vx::test::ScriptedDevice>(std::vector<std::string>{"Line In (USB Audio)"});
    // Kept before the move below gives the device away, because the loop still has to push blocks
    // into it.
    vx::test::ScriptedDevice* dev = device.get();
    setup.input = std::move(device);
    vx::MainWindow window(std::move(setup));
    if (window.Startup() != vx::StartupResult::Capturing) return 1;
    window.OnCommand(vx::kIdStart, vx::kNotifyClicked);
    // The fixed seed gives the same clicks on each run, so pictures can be compared.
    std::mt19937 random(7);
    // The rate drops after 3000 blocks, which is 5 minutes; the default 12 minutes thus end with 7
    // at the lower rate.
    for (int b = 0; b < minutes * 600; ++b) {
        dev->Push(BlockWithClicks(random, b < 3000 ? 160.0 : 90.0));
        clock.Advance(100);
        // Draining after each push lets a block be handled at its own clock time.
        window.DrainCapture();
    }
    QCoreApplication::processEvents();
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
    window.RunClosing();
    return saved ? 0 : 1;
}
