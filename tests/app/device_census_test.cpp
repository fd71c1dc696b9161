// The settings dialog counts the input devices anew each time it opens: a sound card plugged in
// after the start appears, though the running device layer cannot count while its stream is open.
#include "app/device_census.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "settings/dialog/settings_dialog.h"
#include "support/prerequisite.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

TEST(DeviceCensus, ListingLinesGiveTheNamesInOrder) {
    EXPECT_EQ(DeviceNamesOfListing("0: default\n1: Line In (USB)\n2: Simulated GM tube\n"),
              (std::vector<std::string>{"default", "Line In (USB)", "Simulated GM tube"}));
    // A noise line from a library, or a number out of order, is not a device.
    EXPECT_EQ(DeviceNamesOfListing("ALSA lib pcm.c: oops\n0: a\n2: c\n1: b"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(DeviceNamesOfListing("").empty());
}

TEST(DeviceCensus, AProgramThatCannotRunGivesNothing) {
    EXPECT_FALSE(ListDevicesWith("/nonexistent/vextrion-window", {}).has_value());
    EXPECT_FALSE(ListDevicesWith("/bin/false", {}).has_value());
}

// Sets an environment variable for its lifetime and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Reads the dialog's device list, then presses OK with `choose` selected (or Cancel).
class DeviceListDialogs final : public DialogRunner {
  public:
    void Run(QDialog& dialog) override {
        auto& settings = dynamic_cast<SettingsDialog&>(dialog);
        auto* combo = qobject_cast<QComboBox*>(settings.control(DialogControl::DeviceCombo));
        std::vector<std::string> entries;
        for (int i = 0; combo && i < combo->count(); ++i)
            entries.push_back(combo->itemText(i).toStdString());
        lists.push_back(entries);
        const auto at = std::find(entries.begin(), entries.end(), choose);
        if (choose.empty() || at == entries.end()) {
            settings.button(2)->click();
            return;
        }
        combo->setCurrentIndex(static_cast<int>(at - entries.begin()));
        settings.button(1)->click();
    }
    std::vector<std::vector<std::string>> lists;
    std::string choose;
};

bool Lists(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

void WriteAlsaDevices(const std::string& path, const std::vector<std::string>& names) {
    std::ofstream conf(path);
    for (const std::string& name : names)
        conf << "pcm." << name
             << " {\n    type file\n    slave.pcm \"null\"\n    file \"/dev/null\"\n"
             << "    infile \"/dev/zero\"\n    format \"raw\"\n}\n";
}

TEST_F(WindowTest, TheSettingsDialogCountsTheSoundCardsAnewEachTimeItOpens) {
    constexpr const char* kAlsaConf = "/usr/share/alsa/alsa.conf";
    VX_SKIP_UNLESS(std::filesystem::exists(kAlsaConf), "no alsa.conf");
    const std::string conf = folder.File("asound.conf");
    WriteAlsaDevices(conf, {"vxfirst"});
    const ScopedEnv alsa("ALSA_CONFIG_PATH", std::string(kAlsaConf) + ":" + conf);
    DeviceListDialogs dialogs;
    int simulator = -1;
    ASSERT_EQ(StartUp({},
                      [&](WindowSetup& s) {
                          s.input = MakeCaptureInput("", CaptureOptionsFromEnvironment());
                          s.dialogs = &dialogs;
                          s.deviceLister = VX_WINDOW_PROGRAM;
                          // Capture runs on the simulated tube, listed after the cards.
                          simulator = static_cast<int>(s.input->DeviceCount()) - 1;
                          s.deviceIndex = simulator;
                      }),
              StartupResult::Capturing);
    ASSERT_EQ(window->meter().names.deviceName, "Simulated GM tube");

    window->OnCommand(kIdMenuSetting, kNotifyClicked);
    ASSERT_EQ(dialogs.lists.size(), 1u);
    VX_SKIP_UNLESS(Lists(dialogs.lists[0], "vxfirst"), "PortAudio does not list vxfirst");
    EXPECT_FALSE(Lists(dialogs.lists[0], "vxsecond"));

    // A card plugged in while the program runs.
    WriteAlsaDevices(conf, {"vxfirst", "vxsecond"});
    dialogs.choose = "vxsecond";
    window->OnCommand(kIdMenuSetting, kNotifyClicked);
    ASSERT_EQ(dialogs.lists.size(), 2u);
    EXPECT_TRUE(Lists(dialogs.lists[1], "vxsecond"));
    EXPECT_EQ(dialogs.lists[1].size(), dialogs.lists[0].size() + 1);
    // Chosen and OK'd: the device layer counted again too, so the number names that card.
    EXPECT_EQ(window->meter().names.deviceName, "vxsecond");
    EXPECT_TRUE(window->input().IsOpen());
    EXPECT_EQ(window->input().DeviceName(window->meter().settings.deviceIndex), "vxsecond");
    window->close();
}

}  // namespace
}  // namespace vx::test
