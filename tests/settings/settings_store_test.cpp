/*
 * Checks loading and saving of the settings file on a real file system, in a temporary folder. A
 * load fills the record from the file and uses the startup values for what is missing or cannot be
 * read. A save merges the record into the text already there and puts a new file in place of the
 * old one. The later tests bring in unreadable files, links, file modes and other processes
 * working on the same path. The last fixture goes through a whole meter, with its window and
 * paths, instead of a bare record.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>

#include "log/cp932.h"
#include "log/temp_folder.h"
#include "settings/file_bytes.h"
#include "settings/sync_controls.h"
#include "support/recording_window.h"

namespace vx {
namespace {

constexpr auto ReadBytes = test::ReadWholeFile;
using test::WriteBytes;

// This folder goes into the saved text, so it has to be the one in startup_settings.ini for the
// byte comparison to hold.
constexpr const char* kExampleFolder = "D:\\counter\\gc20240115";

CounterSettings Startup() {
    CounterSettings s;
    ApplyStartupSettings(s);
    return s;
}

// A record whose stored fields all differ from the startup values.
CounterSettings Scrambled() {
    // Loads start from this record, so a field that a load fails to set stays visible. A newly
    // stored field has to be added here too, or skipping it would go unnoticed.
    CounterSettings s;
    s.pulseShape = PulseShape::Tone;
    s.polarityInverted = 1;
    s.amplitudeZoom = 4;
    s.triggerThreshold = 1;
    s.toneDeadTimeMs = 70;
    s.pulseDeadTimeMs = 0.9;
    s.triggerDelayMs = 9;
    s.dcOffset = 9;
    s.conversionFactor = 9;
    s.fixedCountTarget = 1000;
    s.openLogAfterStop = 0;
    return s;
}

class SettingsStore : public ::testing::Test {
  protected:
    std::string Path() const { return folder.File("LineIn(U.ini"); }
    // Loads into a scrambled record, so that equality with the saved one cannot come from
    // leftovers. The path stays the same within a test, so a second call merges into the file of
    // the first.
    CounterSettings SaveAndLoad(const CounterSettings& s) {
        std::string error;
        EXPECT_TRUE(SaveSettings(s, kExampleFolder, Path(), &error)) << error;
        CounterSettings loaded = Scrambled();
        LoadSettings(loaded, Path());
        return loaded;
    }
    test::TempFolder folder;
};

TEST_F(SettingsStore, StartupValuesWriteTheExampleFileByteForByte) {
    std::string error;
    ASSERT_TRUE(SaveSettings(Startup(), kExampleFolder, Path(), &error)) << error;
    const std::string expected =
        ReadBytes(VX_SOURCE_DIR "/tests/settings/data/startup_settings.ini");
    // Without this, an empty example and an empty saved file would compare as equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadBytes(Path()), expected);
    // The key bytes, independently of any converter: パルス形状 and the μ of "[μsec]".
    EXPECT_NE(expected.find("\x83\x70\x83\x8B\x83\x58\x8C\x60\x8F\xF3=1\r\n"), std::string::npos);
    EXPECT_NE(expected.find("[\x83\xCAsec]=500\r\n"), std::string::npos);
}

TEST_F(SettingsStore, TheExampleFileLoadsAsTheStartupValues) {
    CounterSettings s = Scrambled();
    LoadSettings(s, VX_SOURCE_DIR "/tests/settings/data/startup_settings.ini");
    EXPECT_EQ(s, Startup());
}

TEST_F(SettingsStore, AMissingFileGivesTheMissingKeyValues) {
    CounterSettings s = Scrambled();
    LoadSettings(s, Path());
    EXPECT_EQ(s, Startup());
    // A load does not create the file it misses.
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(SettingsStore, EveryDialogValueComesBack) {
    std::vector<std::function<void(CounterSettings&)>> edits;
    for (double zoom : {0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 10.0})
        edits.push_back([zoom](CounterSettings& s) { s.amplitudeZoom = zoom; });
    for (int i = 0; i <= 8; ++i)
        edits.push_back([i](CounterSettings& s) { s.toneDeadTimeMs = i * 10; });
    for (int i = 0; i <= 10; ++i)
        edits.push_back([i](CounterSettings& s) { s.pulseDeadTimeMs = i * 0.1; });
    for (int i = 0; i <= 10; ++i)
        edits.push_back([i](CounterSettings& s) { s.triggerDelayMs = i; });
    // Reaches to both ends of the 16-bit field.
    for (int offset : {-32766, -100, 0, 1, 32767})
        edits.push_back(
            [offset](CounterSettings& s) { s.dcOffset = static_cast<int16_t>(offset); });
    // The threshold is a 32-bit number, so values beyond the 16-bit range and below 0 have to
    // survive as well.
    for (int32_t threshold : {-40000, -1, 0, 5000, 32767, 64155, 2147483647})
        edits.push_back([threshold](CounterSettings& s) { s.triggerThreshold = threshold; });
    for (int32_t factor : {1, 150, 999999999})
        edits.push_back([factor](CounterSettings& s) { s.conversionFactor = factor; });
    for (int32_t target : {10, 20, 50, 100, 200, 500, 1000})
        edits.push_back([target](CounterSettings& s) { s.fixedCountTarget = target; });
    edits.push_back([](CounterSettings& s) {
        s.pulseShape = PulseShape::Tone;
        s.polarityInverted = 1;
        s.openLogAfterStop = 0;
    });

    for (size_t i = 0; i < edits.size(); ++i) {
        // Each case changes a fresh startup record but saves over the file of the case before, so
        // the save also has to put the earlier edit back.
        CounterSettings s = Startup();
        edits[i](s);
        CounterSettings back = SaveAndLoad(s);
        // 0.3 ms is written as 300 and read as 300 × 0.001: equal but for the last bit.
        EXPECT_DOUBLE_EQ(back.pulseDeadTimeMs, s.pulseDeadTimeMs) << "case " << i;
        // Compared just above within rounding; made equal here so that the exact comparison can
        // cover all the other fields.
        back.pulseDeadTimeMs = s.pulseDeadTimeMs;
        EXPECT_EQ(back, s) << "case " << i;
    }
}

TEST_F(SettingsStore, WrittenTextsOfTheEdgeValues) {
    CounterSettings s = Startup();
    // Written with its fraction, but read as a whole number, which stops at the point and gives 0.
    // The load turns a zoom of 0 into 0.5, and so the value still comes back.
    s.amplitudeZoom = 0.5;
    s.dcOffset = -100;
    // The product is slightly more than 0.3 in binary; the text must still be the whole number
    // 300.
    s.pulseDeadTimeMs = 0.1 * 3;
    std::string error;
    ASSERT_TRUE(SaveSettings(s, kExampleFolder, Path(), &error));
    const std::string text = FromCp932(ReadBytes(Path()));
    EXPECT_NE(text.find("\r\n振幅増幅率=0.5\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nDCオフセット値=-100\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nパルス不感時間[μsec]=300\r\n"), std::string::npos);
}

TEST_F(SettingsStore, DragValuesLoseTheirFraction) {
    CounterSettings s = Startup();
    // Both values are cut, not rounded: 37.9 ms is written as 37, and 0.4567 ms, which is 456.7
    // μs, as 456.
    s.toneDeadTimeMs = 37.9;
    s.pulseDeadTimeMs = 0.4567;
    CounterSettings back = SaveAndLoad(s);
    EXPECT_EQ(back.toneDeadTimeMs, 37.0);
    EXPECT_DOUBLE_EQ(back.pulseDeadTimeMs, 0.456);
    // And stay there on every later save.
    for (int i = 0; i < 3; ++i) back = SaveAndLoad(back);
    // If 0.456 ms came out a trace below 456 μs, each save would cut off another microsecond.
    EXPECT_EQ(back.toneDeadTimeMs, 37.0);
    EXPECT_DOUBLE_EQ(back.pulseDeadTimeMs, 0.456);
}

TEST_F(SettingsStore, SaveKeepsTheOtherLinesOfAHandWrittenFile) {
    const std::string hand = ToCp932(
        "; Geiger counter in the attic\r\n"
        "[Window]\r\n"
        "left=30\r\n"
        "\r\n"
        "[setting]\r\n"
        "トリガー閾値 = 1234\r\n"
        "; mica window tube\r\n"
        "gm管換算係数=570\r\n"
        "note=keep me\r\n"
        "\r\n"
        "[file]\n"
        "CurrentDir=/old/place\n");
    WriteBytes(Path(), hand);
    CounterSettings s = Startup();
    LoadSettings(s, Path());
    EXPECT_EQ(s.triggerThreshold, 1234);
    EXPECT_EQ(s.conversionFactor, 570);
    s.triggerThreshold = 4321;
    std::string error;
    ASSERT_TRUE(SaveSettings(s, "/new/gc20240115", Path(), &error)) << error;
    // Keys already there keep their line and spelling. Missing ones follow the section's last line
    // that is not blank, and [TEXT] comes at the end because the file had no such section. Bare
    // line feeds become CR LF.
    EXPECT_EQ(FromCp932(ReadBytes(Path())),
              "; Geiger counter in the attic\r\n"
              "[Window]\r\n"
              "left=30\r\n"
              "\r\n"
              "[setting]\r\n"
              "トリガー閾値 =4321\r\n"
              "; mica window tube\r\n"
              "gm管換算係数=570\r\n"
              "note=keep me\r\n"
              "パルス形状=1\r\n"
              "極性=0\r\n"
              "振幅増幅率=2\r\n"
              "トーン不感時間[msec]=30\r\n"
              "パルス不感時間[μsec]=500\r\n"
              "トリガー遅延時間[msec]=5\r\n"
              "DCオフセット値=0\r\n"
              "定確度カウント値=100\r\n"
              "\r\n"
              "[file]\r\n"
              "CurrentDir=/new/gc20240115\r\n"
              "[TEXT]\r\n"
              "テキストを開く=1\r\n");
}

// What a file the program never writes loads as: the missing-key values with `expect` applied.
struct BadInput {
    const char* name;
    // A function rather than a string, so that the large inputs are built when their case runs and
    // not at program start.
    std::function<std::string()> bytes;
    // Changes a startup record into the expected one, so a case names just the fields in which it
    // differs.
    std::function<void(CounterSettings&)> expect;
};

// The key is converted but the value is taken as raw bytes, which allows invalid ones. Lines
// appended to the result fall into the same section.
std::string Setting(std::string_view key, std::string_view value) {
    return "[SETTING]\r\n" + ToCp932(key) + "=" + std::string(value) + "\r\n";
}

// For inputs that leave all fields at their startup values.
void Same(CounterSettings&) {}

// Usable values are kept even if the dialog does not offer them, such as a target of 37. Others
// are changed on loading: a factor of 0 becomes 1, and an offset of 70000 wraps to 70000 - 65536 =
// 4464.
const BadInput kBadInputs[] = {
    {"random bytes",
     [] {
         // A fixed seed gives the same bytes on each run, so a failure can be repeated.
         std::mt19937 random(7);
         std::string b(1 << 16, '\0');
         for (char& c : b) c = static_cast<char>(random());
         return b;
     },
     Same},
    {"a huge line, then good keys",
     [] { return std::string(4 << 20, 'x') + "\r\n" + Setting("トリガー閾値", "1200"); },
     [](CounterSettings& s) { s.triggerThreshold = 1200; }},
    {"invalid CP932",
     [] {
         // Holds half characters in a key, in a value and at the very end of the file. The
         // polarity still reads as 1, because the digits stop at the stray byte behind them.
         return "[SETTING]\r\n\x83=5\r\n\xFF\xFE\x80=1\r\n" + ToCp932("トリガー閾値") +
                "=\x81\r\n" + ToCp932("極性") + "=1\x83\r\n\x81";
     },
     [](CounterSettings& s) { s.polarityInverted = 1; }},
    {"zero bytes", [] { return std::string("[SETTING]\0\r\n\0=\0\r\n", 12); }, Same},
    {"duplicate sections and keys",
     [] {
         // Two sections of one name and three lines for one key: the first line, 300, counts.
         return Setting("GM管換算係数", "300") + Setting("GM管換算係数", "400") +
                ToCp932("GM管換算係数=500\r\n");
     },
     [](CounterSettings& s) { s.conversionFactor = 300; }},
    {"values without digits",
     [] { return Setting("GM管換算係数", "many") + ToCp932("定確度カウント値=\r\n"); }, Same},
    {"zoom 0", [] { return Setting("振幅増幅率", "0"); },
     [](CounterSettings& s) { s.amplitudeZoom = 0.5; }},
    {"zoom -1", [] { return Setting("振幅増幅率", "-1"); },
     [](CounterSettings& s) { s.amplitudeZoom = -1; }},
    {"zoom 7", [] { return Setting("振幅増幅率", "7"); },
     [](CounterSettings& s) { s.amplitudeZoom = 7; }},
    {"zoom 1e9 reads as 1", [] { return Setting("振幅増幅率", "1e9"); },
     [](CounterSettings& s) { s.amplitudeZoom = 1; }},
    {"zoom 1000000000", [] { return Setting("振幅増幅率", "1000000000"); },
     [](CounterSettings& s) { s.amplitudeZoom = 1000000000; }},
    {"pulse shape 2", [] { return Setting("パルス形状", "2"); },
     [](CounterSettings& s) { s.pulseShape = static_cast<PulseShape>(2); }},
    {"pulse shape -1", [] { return Setting("パルス形状", "-1"); },
     [](CounterSettings& s) { s.pulseShape = static_cast<PulseShape>(-1); }},
    {"factor 0", [] { return Setting("GM管換算係数", "0"); },
     [](CounterSettings& s) { s.conversionFactor = 1; }},
    {"factor -5", [] { return Setting("GM管換算係数", "-5"); },
     [](CounterSettings& s) { s.conversionFactor = 1; }},
    {"target 37", [] { return Setting("定確度カウント値", "37"); },
     [](CounterSettings& s) { s.fixedCountTarget = 37; }},
    {"target 0", [] { return Setting("定確度カウント値", "0"); },
     [](CounterSettings& s) { s.fixedCountTarget = 0; }},
    {"negative dead times",
     [] {
         return Setting("トーン不感時間[msec]", "-30") + ToCp932("パルス不感時間[μsec]=-500\r\n");
     },
     [](CounterSettings& s) {
         // Dead times below 0 are held at 0.
         s.toneDeadTimeMs = 0;
         s.pulseDeadTimeMs = 0;
     }},
    {"tone dead time 200, delay 20",
     [] {
         return Setting("トーン不感時間[msec]", "200") + ToCp932("トリガー遅延時間[msec]=20\r\n");
     },
     [](CounterSettings& s) {
         // Both lie beyond the ends of the dialog's lists, 80 and 10, and are kept, because a load
         // limits them at 10 s and not at what the dialog offers.
         s.toneDeadTimeMs = 200;
         s.triggerDelayMs = 20;
     }},
    {"pulse dead time 5000 us", [] { return Setting("パルス不感時間[μsec]", "5000"); },
     [](CounterSettings& s) { s.pulseDeadTimeMs = 5.0; }},
    {"dead times and delay beyond 10 s",
     [] {
         return Setting("トーン不感時間[msec]", "99999") +
                ToCp932("パルス不感時間[μsec]=2000000000\r\nトリガー遅延時間[msec]=10001\r\n");
     },
     [](CounterSettings& s) {
         // The limit is 10000 ms for all three. The pulse value is in microseconds, so 2000000000
         // is 2000000 ms before it is cut.
         s.toneDeadTimeMs = 10000;
         s.pulseDeadTimeMs = 10000;
         s.triggerDelayMs = 10000;
     }},
    {"offset beyond 16 bits", [] { return Setting("DCオフセット値", "70000"); },
     [](CounterSettings& s) { s.dcOffset = 4464; }},
    {"flags 2 and -1",
     [] { return Setting("極性", "2") + ToCp932("[TEXT]\r\nテキストを開く=-1\r\n"); },
     [](CounterSettings& s) {
         // The flags are not reduced to 0 and 1, so a later save writes the same numbers back.
         s.polarityInverted = 2;
         s.openLogAfterStop = -1;
     }},
    {"huge numbers", [] { return Setting("トリガー閾値", "99999999999999999999"); },
     [](CounterSettings& s) { s.triggerThreshold = 2147483647; }},
};

class SettingsBadInput : public SettingsStore, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SettingsBadInput, LoadsTheDefaultsForWhatItCannotRead) {
    WriteBytes(Path(), GetParam().bytes());
    CounterSettings s = Scrambled();
    LoadSettings(s, Path());
    CounterSettings expected = Startup();
    GetParam().expect(expected);
    EXPECT_EQ(s, expected);
    // Whatever was read saves and loads again as itself.
    std::string error;
    // A second round trip shows that the limits are stable: a value already brought into range is
    // not changed again.
    ASSERT_TRUE(SaveSettings(s, "/logs", Path(), &error)) << error;
    CounterSettings again = Scrambled();
    LoadSettings(again, Path());
    EXPECT_DOUBLE_EQ(again.pulseDeadTimeMs, s.pulseDeadTimeMs);
    again.pulseDeadTimeMs = s.pulseDeadTimeMs;
    EXPECT_EQ(again, s);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& p) {
                             // GoogleTest allows letters, digits and underscores here, so "zoom
                             // -1" becomes "zoom__1". Two names that differ in other characters
                             // alone would clash. The cast is needed because isalnum is undefined
                             // for negative char values.
                             std::string name;
                             for (const char* c = p.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A file that is there but cannot be read: the defaults are used, the user is told, and the
// save never replaces what the file holds.
struct UnreadableCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
};

// Each entry puts something other than a readable settings file at the path. Opening a FIFO for
// reading normally waits for a writer, so the load has to recognise it without blocking.
const UnreadableCase kUnreadable[] = {
    {"too_large",
     [](const std::string& p) {
         // A good key stands in front of 17 MB of line ends. If the load used the part it could
         // read, the threshold would be 1200 and not the startup value.
         WriteBytes(p, Setting("トリガー閾値", "1200") + std::string(17 << 20, '\n'));
     },
     "larger than 16 MB"},
    {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "FIFO"},
    {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "folder"},
};

class SettingsUnreadable : public SettingsStore,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(SettingsUnreadable, GivesTheDefaultsTellsAndIsNeverSavedOver) {
    GetParam().make(Path());
    struct stat before {};
    // Taken before the load, so that the comparison at the end covers both the load and the save.
    ASSERT_EQ(::lstat(Path().c_str(), &before), 0);
    CounterSettings s = Scrambled();
    const std::string told = LoadSettings(s, Path());
    EXPECT_EQ(s, Startup());
    // The message has to name the file, give the reason and say that the settings will not be
    // saved.
    EXPECT_NE(told.find(Path()), std::string::npos) << told;
    EXPECT_NE(told.find(GetParam().reason), std::string::npos) << told;
    EXPECT_NE(told.find("will not be saved"), std::string::npos) << told;
    EXPECT_TRUE(SettingsFileUnreadable(Path()));

    std::string error;
    EXPECT_FALSE(SaveSettings(Startup(), "/logs", Path(), &error));
    EXPECT_NE(error.find("will not be saved"), std::string::npos) << error;
    struct stat after {};
    ASSERT_EQ(::lstat(Path().c_str(), &after), 0);
    // The same inode means that no new file was renamed over this one; size and mode show that it
    // was not changed in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsUnreadable, ::testing::ValuesIn(kUnreadable),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsStore, AMissingFileOrADanglingLinkIsNoFileAndTellsNothing) {
    CounterSettings s = Scrambled();
    // An empty string means that there is nothing to tell the user.
    EXPECT_EQ(LoadSettings(s, Path()), "");
    EXPECT_EQ(s, Startup());
    EXPECT_FALSE(SettingsFileUnreadable(Path()));
    // The path now exists as a link, but its target does not, and the load treats that like no
    // file at all.
    ASSERT_EQ(::symlink(folder.File("nowhere/x.ini").c_str(), Path().c_str()), 0);
    s = Scrambled();
    EXPECT_EQ(LoadSettings(s, Path()), "");
    EXPECT_EQ(s, Startup());
}

TEST_F(SettingsStore, AReadOnlyFileIsMadeWritableKeepingItsOtherBits) {
    WriteBytes(Path(), Setting("極性", "1"));
    ASSERT_EQ(::chmod(Path().c_str(), 0454), 0);
    CounterSettings s = Startup();
    // The mode is changed during the load, which adds the owner's write bit and nothing else: 0454
    // | 0200 = 0654.
    LoadSettings(s, Path());
    EXPECT_EQ(s.polarityInverted, 1);
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0654u);
}

TEST_F(SettingsStore, SaveReplacesTheFileWholeAndKeepsItsMode) {
    WriteBytes(Path(), "[Old]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
    // A second name for the old file: written in place, it would change too.
    const std::string link = folder.File("old.ini");
    ASSERT_EQ(::link(Path().c_str(), link.c_str()), 0);
    // What a killed save leaves is taken away; a name of another shape is not the save's.
    WriteBytes(Path() + ".tmp-abc123", "left by a killed save");
    WriteBytes(Path() + ".tmp", "someone else's");

    std::string error;
    ASSERT_TRUE(SaveSettings(Startup(), kExampleFolder, Path(), &error)) << error;
    EXPECT_EQ(ReadBytes(link), "[Old]\r\nk=1\r\n");
    // The save merges into the old text, so the foreign section stays at the top.
    EXPECT_EQ(ReadBytes(Path()).substr(0, 12), "[Old]\r\nk=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp-abc123"));
    EXPECT_EQ(ReadBytes(Path() + ".tmp"), "someone else's");
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    // A replacement file starts with a mode of its own, so the 0640 of the old one has to be
    // carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsStore, ALinkedFileIsSavedThroughToItsTarget) {
    std::filesystem::create_directory(folder.File("real"));
    const std::string target = folder.File("real/LineIn(U.ini");
    WriteBytes(target, Setting("GM管換算係数", "570"));
    // A relative link counts from the folder it lies in, not from the working directory, so the
    // save has to resolve it that way.
    ASSERT_EQ(::symlink("real/LineIn(U.ini", Path().c_str()), 0);
    CounterSettings s = Startup();
    EXPECT_EQ(LoadSettings(s, Path()), "");
    EXPECT_EQ(s.conversionFactor, 570);
    s.conversionFactor = 571;

    std::string error;
    ASSERT_TRUE(SaveSettings(s, kExampleFolder, Path(), &error)) << error;
    // Renaming a new file onto the link would replace the link and leave the target at 570.
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_NE(FromCp932(ReadBytes(target)).find("GM管換算係数=571\r\n"), std::string::npos);
    // The temporary file was made beside the target, and nothing is left of it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("real")), {}), 1);

    // A link that leads nowhere: no file is made where it points.
    const std::string dangling = folder.File("dangling.ini");
    ASSERT_EQ(::symlink(folder.File("elsewhere.ini").c_str(), dangling.c_str()), 0);
    // A load takes such a link for a missing file, but a save refuses it and names the link.
    EXPECT_FALSE(SaveSettings(s, kExampleFolder, dangling, &error));
    EXPECT_NE(error.find("dangling.ini"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder.File("elsewhere.ini")));
}

TEST_F(SettingsStore, CopiesSavingOneFileAtOnceAllSucceed) {
    // Each child saves many times; with one shared temporary name some of them failed.
    constexpr int kCopies = 6;
    // The child returns its number of failures as its exit status, which holds 8 bits; 40 fits.
    constexpr int kSaves = 40;
    std::vector<pid_t> children;
    for (int c = 0; c < kCopies; ++c) {
        const pid_t pid = ::fork();
        // The child reports through its exit status, because a failed expectation would be
        // recorded in its own memory and never reach the parent. It leaves by _exit, which runs no
        // exit handlers and keeps it from going on with the tests.
        if (pid == 0) {
            CounterSettings s = Startup();
            // A different factor in each copy shows whose save came last.
            s.conversionFactor = 200 + c;
            int failed = 0;
            for (int i = 0; i < kSaves; ++i)
                if (!SaveSettings(s, kExampleFolder, Path(), nullptr)) ++failed;
            ::_exit(failed);
        }
        children.push_back(pid);
    }
    // All children have to be finished before the file and the folder are looked at.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed saves of one copy";
    }
    CounterSettings s;
    EXPECT_EQ(LoadSettings(s, Path()), "");
    // Which copy saves last is open, so any of their factors is right. The startup value 150 would
    // mean that no save had arrived.
    EXPECT_GE(s.conversionFactor, 200);
    EXPECT_LT(s.conversionFactor, 200 + kCopies);
    // One entry is left, the settings file itself; no copy has left a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(SettingsStore, AFileThatComesAndGoesWhileItIsReadIsReadOrMissingNeverUnreadable) {
    // A file that appeared between the open and the look was taken for an unreadable one, and
    // the save that read it refused: the first saves of copies started together failed so.
    const std::string bytes = Setting("GM管換算係数", "570");
    // Lies in the same folder as the settings file, so the rename is atomic and a reader finds the
    // complete content or no file.
    const std::string temp = folder.File("other.tmp");
    const pid_t other = ::fork();
    if (other == 0) {
        // Runs until the parent kills it, so the parent must not leave the test between the
        // successful fork and the kill.
        for (;;) {
            WriteBytes(temp, bytes);
            (void)::rename(temp.c_str(), Path().c_str());
            (void)::unlink(Path().c_str());
        }
    }
    // After a failed fork the value is -1, and kill with -1 would signal every process it is
    // allowed to, so the test has to stop here.
    ASSERT_GT(other, 0);
    int read = 0, missing = 0;
    std::string unreadable;
    // Stops at the first message, which is then shown by the comparison below.
    for (int i = 0; i < 20000 && unreadable.empty(); ++i) {
        CounterSettings s = Startup();
        unreadable = LoadSettings(s, Path());
        // A read and a missing file both give an empty message. The factor tells them apart: 570
        // comes from the file, 150 from the startup values.
        if (unreadable.empty()) (s.conversionFactor == 570 ? read : missing) += 1;
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_EQ(unreadable, "");
    // Both happened: the reads did meet the file coming and going.
    EXPECT_GT(read, 0);
    EXPECT_GT(missing, 0);
}

TEST_F(SettingsStore, AFailedSaveSaysWhyAndLeavesNothingBehind) {
    std::string error;
    // The folders on this path do not exist and the save does not make them, so it fails and names
    // the file.
    const std::string missingFolder = folder.File("no/such/folder/x.ini");
    EXPECT_FALSE(SaveSettings(Startup(), kExampleFolder, missingFolder, &error));
    EXPECT_NE(error.find("x.ini"), std::string::npos) << error;

    // A folder where the file should be: the rename fails, the folder stays as it was.
    std::filesystem::create_directory(Path());
    WriteBytes(Path() + "/inside", "x");
    // Cleared so that the message checked next cannot be the one from the first failure.
    error.clear();
    EXPECT_FALSE(SaveSettings(Startup(), kExampleFolder, Path(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadBytes(Path() + "/inside"), "x");
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
}

TEST(SettingsFilePath, IsFolderTagAndIni) {
    EXPECT_EQ(SettingsFilePathForTag("/opt/counter/", "LineIn(U"), "/opt/counter/LineIn(U.ini");
    EXPECT_EQ(SettingsFilePathForTag("/opt/counter/", ""), "/opt/counter/.ini");
    // The device name is shortened to a tag: here its first eight characters once the blanks are
    // dropped.
    EXPECT_EQ(SettingsFilePath("/opt/counter/", "Line In (USB Audio)"),
              "/opt/counter/LineIn(U.ini");
    // A command-line device number that names no device: no name, the file is "<folder>.ini".
    EXPECT_EQ(SettingsFilePath("/opt/counter/", ""), "/opt/counter/.ini");
}

class MeterSettingsStore : public SettingsStore {
  protected:
    // The base fixture and its folder are constructed first, so Path() can be used here. The meter
    // keeps a pointer to the window, which lives as long as the fixture.
    MeterSettingsStore() {
        ApplyStartupSettings(meter.settings);
        meter.window = &window;
        meter.names.settingsFilePath = Path();
        meter.names.logFolder = folder.Slash() + "gc20240115";
    }
    Meter meter;
    test::RecordingWindow window;
};

TEST_F(MeterSettingsStore, LoadSyncsTheConditionControls) {
    WriteBytes(Path(), Setting("GM管換算係数", "570") + ToCp932("パルス形状=0\r\n"));
    // This overload takes the path from the meter and, beyond filling the record, updates the main
    // window's controls.
    LoadSettings(meter);
    EXPECT_EQ(window.text(Control::FactorEdit), "570");
    EXPECT_TRUE(window.IsChecked(Control::ToneRadio));
    EXPECT_FALSE(window.IsChecked(Control::PulseRadio));
}

TEST_F(MeterSettingsStore, SaveWritesTheLogFolderAndTellsAFailure) {
    ASSERT_TRUE(SaveSettings(meter));
    EXPECT_NE(FromCp932(ReadBytes(Path())).find("CurrentDir =" + meter.names.logFolder + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(window.status.empty());

    meter.names.settingsFilePath = folder.File("missing/x.ini");
    // The overload for a meter has no error parameter; it puts the reason into the window's status
    // field.
    EXPECT_FALSE(SaveSettings(meter));
    EXPECT_NE(window.status[StatusField::Settings].find("x.ini"), std::string::npos);
}

TEST_F(MeterSettingsStore, NoPathNoSave) {
    meter.names.settingsFilePath.clear();
    // An empty path means that there is nowhere to save: this counts as success, and no file is
    // made.
    EXPECT_TRUE(SaveSettings(meter));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Slash()));
}

}  // namespace
}  // namespace vx
