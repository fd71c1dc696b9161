// Bad command lines give the usage and 2; a device, recording, folder or log that cannot be
// used gives a message on stderr and 1, and leaves no measurement behind.
#include <fstream>

#include <gtest/gtest.h>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

// One command line and what must come of it. The rows are built when the tests are registered,
// before a test has made its folder, so paths are written as placeholders and filled in by the
// test body.
struct ErrorCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string> args;  // "{dir}" stands for a fresh folder, "{wav}" for a recording
    // 2 when the command line itself is refused, 1 when the line is accepted but something it
    // names cannot be used.
    int exitCode;
    // Each text must occur somewhere in stderr. They are searched for separately, so their order
    // in the row does not matter.
    std::vector<std::string> stderrHas;
};

// A new row needs no other change: the suite below takes whatever this returns. Rows that expect 2
// but do not list `usage` leave it unchecked whether the usage text is printed. A path in a row
// should start with {dir} or be {wav}, so that whatever the run creates stays in the test's own
// folder.
std::vector<ErrorCase> Cases() {
    const std::string usage = "Usage: vextrion";
    // Shared by the rows in which the input cannot be opened, be it a recording or a device
    // number; the recording rows also look for the file's name, to show that the message tells
    // which one failed.
    const std::string openFailed = "Fail to open Wave In device. (400)";
    return {
        {"unknown_option", {"--headless", "--bogus"}, 2, {"unknown option --bogus", usage}},
        {"zero_minutes", {"--headless", "--minutes", "0"}, 2, {"--minutes", usage}},
        {"minutes_not_a_number", {"--headless", "--minutes=ten"}, 2, {"--minutes", usage}},
        {"minutes_without_value", {"--headless", "--minutes"}, 2, {"needs a value", usage}},
        {"fast_without_headless", {"--fast", "--input", "{wav}"}, 2, {"need --headless", usage}},
        {"fast_without_input", {"--headless", "--fast"}, 2, {"--fast needs --input", usage}},
        {"start_time_without_fast",
         {"--headless", "--input", "{wav}", "--start-time", "2024-01-15 10:00:00"},
         2,
         {"--start-time needs --fast", usage}},
        {"bad_start_time",
         {"--headless", "--fast", "--input", "{wav}", "--start-time", "2024-02-30 10:00:00"},
         2,
         {"YYYY-MM-DD HH:MM:SS", usage}},
        {"empty_data_dir", {"--headless", "--data-dir="}, 2, {"non-empty", usage}},
        {"missing_recording",
         {"--headless", "--fast", "--input", "{dir}/missing.wav", "--data-dir", "{dir}"},
         1,
         {openFailed, "missing.wav", "no such file"}},
        {"not_a_recording",
         {"--headless", "--fast", "--input", "{dir}/text.wav", "--data-dir", "{dir}"},
         1,
         {openFailed, "text.wav"}},
        // --data-dir that is missing or not a folder: data_dir_test.cpp, for both front ends.
        {"no_such_device", {"--headless", "--data-dir", "{dir}", "999"}, 1, {openFailed}},
        {"no_device_by_that_name",
         {"--headless", "--data-dir", "{dir}", "--device", "no-such-card"},
         1,
         {"no input device's name contains \"no-such-card\"", ": Simulated GM tube"}},
        {"device_and_input",
         {"--headless", "--device", "usb", "--input", "{wav}"},
         2,
         {"--device and --input", usage}},
        {"events_without_a_name", {"--headless", "--events="}, 2, {"--events needs", usage}},
        {"events_folder_missing",
         {"--headless", "--fast", "--input", "{wav}", "--data-dir", "{dir}", "--events",
          "{dir}/nowhere/events.jsonl"},
         1,
         {"--events", "nowhere/events.jsonl", "No such file or directory"}},
        {"events_is_a_folder",
         {"--headless", "--fast", "--input", "{wav}", "--data-dir", "{dir}", "--events", "{dir}"},
         1,
         {"--events", "folder"}},
        // What would have been dropped without a word, or read as something else.
        {"device_not_a_number",
         {"--headless", "usb"},
         2,
         {"whole number, not \"usb\"", "--device"}},
        {"device_beyond_int", {"--headless", "4294967296"}, 2, {"not \"4294967296\""}},
        {"device_number_half_a_number", {"--headless", "2abc"}, 2, {"not \"2abc\""}},
        {"two_device_numbers", {"--headless", "1", "2"}, 2, {"one device number at most"}},
        {"device_twice", {"--headless", "--device", "usb", "3"}, 2, {"--device and the device"}},
        {"option_twice",
         {"--headless", "--threshold", "500", "--threshold", "600"},
         2,
         {"--threshold is given twice"}},
        {"plot_two_files", {"--plot", "a.csv", "b.csv"}, 2, {"not \"b.csv\""}},
        {"plot_with_mqtt", {"--plot", "a.csv", "--mqtt", "mqtt://h"}, 2, {"--mqtt"}},
        {"plot_with_metrics", {"--plot", "a.csv", "--metrics", "127.0.0.1:0"}, 2, {"--metrics"}},
        {"plot_with_events", {"--plot", "a.csv", "--events", "{dir}/e"}, 2, {"--events"}},
        {"plot_with_a_setting", {"--plot", "a.csv", "--factor", "100"}, 2, {"--factor"}},
        {"analyze_with_events", {"--analyze", "{wav}", "--events", "{dir}/e"}, 2, {"--events"}},
        {"analyze_picture_with_plot",
         {"--analyze", "{wav}", "--plot", "{dir}/a.png"},
         2,
         {"--plot-out FILE.png"}},
        {"list_devices_with_mqtt", {"--list-devices", "--mqtt", "mqtt://h"}, 2, {"--mqtt"}},
        // The settings dialog's ranges, and what the settings file can keep.
        {"threshold_too_high", {"--headless", "--threshold", "99999999"}, 2, {"0 to 32767"}},
        {"threshold_negative", {"--headless", "--threshold", "-5"}, 2, {"0 to 32767"}},
        {"target_not_in_the_list", {"--headless", "--target", "33"}, 2, {"10, 20, 50"}},
        {"factor_with_decimals", {"--headless", "--factor", "150.5"}, 2, {"keep the factor whole"}},
        {"factor_zero", {"--headless", "--factor", "0"}, 2, {"from 1 to 999999999"}},
        {"start_time_bad_offset",
         {"--headless", "--fast", "--input", "{wav}", "--start-time", "2024-01-15 10:00:00+9"},
         2,
         {"+09:00"}},
        // Never repeated: the journal keeps stderr.
        {"mqtt_password_upper_case_scheme",
         {"--headless", "--mqtt", "MQTT://u:pw-secret@h"},
         2,
         {"--mqtt-password-file"}},
        {"mqtt_password_tcp_scheme",
         {"--headless", "--mqtt", "tcp://u:pw-secret@h"},
         2,
         {"--mqtt-password-file"}},
        {"mqtt_password_no_scheme",
         {"--headless", "--mqtt", "u:pw-secret@h"},
         2,
         {"--mqtt-password-file"}},
        {"mqtt_user_not_utf8",
         {"--headless", "--mqtt", "mqtt://127.0.0.1:1", "--mqtt-user", "caf\xE9"},
         2,
         {"--mqtt-user needs a name in UTF-8"}},
        // A file where the dated log folder should be: Start cannot create the log.
        {"log_cannot_be_created",
         {"--headless", "--fast", "--input", "{wav}", "--data-dir", "{dir}", "--start-time",
          "2024-01-15 10:00:00"},
         1,
         {"データ保管用ファイルを準備できません (400)"}},
    };
}

// Holds no state; it only hands the row to the test. The folder and its files are made in the test
// body, so each row starts from the same contents.
class CommandErrors : public ::testing::TestWithParam<ErrorCase> {};

// Prepares a folder with one good recording and two obstacles, fills in the placeholders, runs the
// program and checks the exit code, the messages and that no log was left. The same preparation
// serves all rows, including those that use none of it.
TEST_P(CommandErrors, ExitWithTheirCodeAndSayWhy) {
    const ErrorCase& c = GetParam();
    TempFolder folder;
    const std::string wav = folder / "rec.wav";
    // A valid recording of three seconds, 33075 frames, with clicks in blocks 1, 6, 11, 16, 21 and
    // 26. As it can be read, a row that uses {wav} has to fail for the reason it names and not
    // because of its input.
    ASSERT_TRUE(WriteClickRecording(wav, 3 * 11025, ClickEveryBlocks(1, 5, 30)));
    // Exists but is not sound, which sets the not_a_recording row apart from missing_recording,
    // whose file is not there at all.
    std::ofstream(folder / "text.wav") << "not a sound file\n";
    // Has the name of the log folder for 2024-01-15, so that folder cannot be made. It matters
    // only to a run that starts on that date and gets as far as creating its log; the other rows
    // with this date are refused earlier, with 2.
    std::ofstream(folder / "gc20240115") << "in the way of the log folder\n";

    std::vector<std::string> args;
    // Taken by value because the placeholders are replaced in place, while the row itself is
    // const.
    for (std::string a : c.args) {
        // Both placeholders are tried on every argument, and the first occurrence of each is
        // replaced: "{dir}/text.wav" becomes the folder's path followed by "/text.wav". An
        // argument without a placeholder passes through unchanged.
        for (const auto& [key, value] : {std::pair{"{dir}", folder.path()}, {"{wav}", wav}})
            if (const size_t at = a.find(key); at != std::string::npos)
                a.replace(at, std::string(key).size(), value);
        args.push_back(a);
    }
    const ChildResult run = RunVextrion(args);
    // After a signal or a timeout there is no exit code to compare, so the test stops here and
    // shows stderr.
    ASSERT_TRUE(run.exited) << run.err;
    // Does not stop the test, so a wrong code is reported together with the missing texts, which
    // helps to see what happened instead.
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    for (const std::string& text : c.stderrHas)
        EXPECT_NE(run.err.find(text), std::string::npos) << "missing \"" << text << "\" in\n"
                                                         << run.err;
    // A total on stdout would mean that a measurement had run to its end in spite of the error.
    EXPECT_EQ(run.out.find(" total "), std::string::npos) << run.out;
    // Checked for every row, though only the mqtt_password rows pass this text; it must not appear
    // even when the option is refused.
    EXPECT_EQ(run.err.find("pw-secret"), std::string::npos) << "a password is never shown";
    // Looks in the test's folder, so it tells most for the rows that pass {dir} as the data
    // folder.
    EXPECT_TRUE(LogFiles(folder.path()).empty());
}

// The lambda names each test after its row, as in
// Arguments/CommandErrors.ExitWithTheirCodeAndSayWhy/factor_zero, so one row can be run by a
// filter and keeps its name when rows are added.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandErrors, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace vx::test
