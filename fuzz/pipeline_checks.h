/*
 * Turns a broken rule of the block pipeline into an abort, which the fuzzer reports together with
 * the input that caused it. One check looks at the live meter and the recorded window and can run
 * after every step. The other reads the log files back from disk, so the run calls it once the log
 * writer is closed. Both only read, and the first broken rule ends the process.
 */
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "display/trend_plotter.h"
#include "session/meter_station.h"
#include "support/recording_window.h"

namespace vx::fuzz {

// Unlike assert, this still checks when NDEBUG is defined.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "pipeline fuzz: %s\n", what);
    std::abort();
}

// What must hold after every step, whatever came in.
inline void CheckMeter(const MeterStation& station, const test::RecordingWindow& window) {
    const MeasurementState& st = station.meter.state;
    const PanelPresenter& p = station.panels;
    // The comparison is strict: a text that exactly fills its capacity fails too.
    for (const PanelText* t : {&p.minuteList(), &p.minuteHistory(), &p.runList(), &p.runHistory()})
        Require(t->str().size() < t->capacity(), "a panel text beyond its capacity");
    for (Control c : {Control::MinuteListPanel, Control::RunListPanel})
        Require(window.text(c).size() < kListTextCapacity, "a list panel beyond its capacity");
    for (Control c : {Control::MinuteHistoryBox, Control::RunHistoryBox})
        Require(window.text(c).size() < kHistoryTextCapacity, "a history box beyond its capacity");
    // Covers the controls not named above as well, with the history capacity as their bound.
    for (const auto& control : window.controls)
        Require(control.text.size() < kHistoryTextCapacity, "a control text without bound");
    const TrendPositions& g = station.plotter.positions();
    // kGraphMinutes itself is a valid position, so there are kGraphMinutes + 1 of them.
    for (int x : {g.graphMinute, g.minuteTraceLastX, g.fixedTraceLastX})
        Require(x >= 0 && x <= kGraphMinutes, "a graph position off the 24-hour graph");
    // Between steps a full block must already have closed: after the fifth minute the index is
    // back at 0, and 5 itself fails. The run index works the same way with ten.
    Require(st.minuteIndex >= 0 && st.minuteIndex < 5, "minute index out of 0..4");
    Require(st.runIndex >= 0 && st.runIndex < 10, "run index out of 0..9");
    Require(st.deadCountdown >= 0, "negative dead-time countdown");
}

// Every file in the log folder is a sequence of whole records, each "...\r\n" and a zero byte,
// beginning with the title record.
inline void CheckLogFiles(const std::string& logFolder) {
    DIR* dir = opendir(logFolder.c_str());
    if (!dir) return;  // the folder could not be made: no Start could log
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream in(logFolder + "/" + name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // An empty file fails here, which is what lets the next check call back() on the bytes.
        Require(std::string_view(bytes).starts_with("Vextrion ( Tessaquin ) by Pellandor\r\n"),
                "a log file without its title record");
        Require(bytes.back() == '\0', "a log file ending inside a record");
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\0') continue;
            // The test of i comes first so that looking back stays inside the string. In "ab\r\n"
            // and its zero byte, the zero is at 4, with \r at 2 and \n at 3.
            Require(i >= 2 && bytes[i - 2] == '\r' && bytes[i - 1] == '\n',
                    "a zero byte that does not end a record");
            // The file's last zero has no byte after it, so the size is tested before looking
            // ahead.
            Require(i + 1 == bytes.size() || bytes[i + 1] != '\0', "an empty record");
        }
    }
    closedir(dir);
}

}  // namespace vx::fuzz
