/*
 * Shrinks the fonts of panel controls until their widest expected lines fit. FitPanelFonts takes
 * sample lines for each control from WidestPanelLines, measures the control with TextRoom, and
 * lets FittingFont pick the size. The search starts from the font the widget has now, so a second
 * call can shrink it further but never enlarge it again. The widths are read from the live
 * widgets, so the layout must have given them their sizes first.
 */
#include "app/panel_fit.h"

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

namespace vx {

namespace {

// The search stops here even when a line is still too wide; the text then simply overflows.
constexpr int kSmallestPixels = 8;
// What a frame's caption needs beside its text: the indent and a little frame line after it.
constexpr int kCaptionMargin = 16;

// The format is known only at run time, so the compiler cannot check it: the arguments of each
// call must match the conversions of its panel text in number, order and type. A result longer
// than 511 bytes is cut.
template <typename... Args>
std::string Format(const std::string& format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), args...);
    return text;
}

// The lines of a panel text, each without its line end.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // With <=, an empty text or one ending in a line feed goes round once with an empty piece,
    // which is dropped below. Blank lines go the same way: "a\r\n\r\nb" gives "a" and "b".
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// One panel text may hold several lines, and each has to be measured by itself.
void Add(std::vector<std::string>& into, const std::string& text) {
    for (std::string& line : LinesOf(text)) into.push_back(std::move(line));
}

}  // namespace

std::vector<std::pair<Control, std::vector<std::string>>> WidestPanelLines(const PanelTexts& t) {
    // Nine thousand counts a minute is 60 µSv/h with the usual factor: far past any alarm.
    const int count = 9999;
    // Nines fill the digits before the decimal point; how many follow it is up to each text's
    // format.
    const double cpm = 9999.9, dose = 99.9999, seconds = 999.99;
    const int target = 1000;
    std::vector<std::string> minuteList, minuteHistory, runList, runHistory, countLine,
        intervalLine, fixedCaption, logName;
    Add(minuteList, t.nowMeasuring);
    Add(minuteList, Format(t.minuteLine, 5, count, dose));
    Add(minuteList, Format(t.minuteBlockResult, 5, cpm, dose));
    // Either word may be the wider one in a given font, so both versions are measured.
    for (const char* word : {"Stop", "Break"}) {
        Add(minuteList, Format(t.summaryMinuteList, word, 4, cpm, dose));
        Add(minuteHistory, Format(t.summaryMinuteHistory, word, dose));
        Add(runList, Format(t.summaryRunList, word, 9, cpm, dose));
        Add(runHistory, Format(t.summaryRunHistory, word, dose));
    }
    Add(minuteHistory, t.historyHeader);
    Add(minuteHistory, Format(t.blockHistoryLine, "00:00:00", dose));
    Add(runList, t.nowMeasuring);
    Add(runList, Format(t.runLine, seconds, cpm, dose));
    Add(runList, t.runBlockRule);
    Add(runList, Format(t.runBlockResult, target, seconds, dose));
    Add(runHistory, t.historyHeader);
    Add(runHistory, Format(t.blockHistoryLine, "00:00:00", dose));
    // The Scale-over notice but its advice sentence.
    std::vector<std::string> scaleOver = LinesOf(Format(t.scaleOver, target));
    // LinesOf has left out blank lines, so the last entry is the last line with text. The check is
    // needed because pop_back on an empty vector is undefined.
    if (!scaleOver.empty()) scaleOver.pop_back();
    runHistory.insert(runHistory.end(), scaleOver.begin(), scaleOver.end());
    // The count is passed as a long long, so the conversion in this text must be of that width.
    Add(countLine, Format(t.countMeasuring, static_cast<long long>(count), 59));
    Add(intervalLine, Format(t.intervalMeasuring, seconds, target));
    Add(fixedCaption, Format(t.fixedCountCaption, dose));
    Add(logName, Format(t.logName, "gc-WWWWWWWW-235959"));
    return {{Control::MinuteListPanel, minuteList},   {Control::MinuteHistoryBox, minuteHistory},
            {Control::RunListPanel, runList},         {Control::RunHistoryBox, runHistory},
            {Control::MinuteCountLine, countLine},    {Control::IntervalLine, intervalLine},
            {Control::FixedCountFrame, fixedCaption}, {Control::LogNameLine, logName}};
}

// The order of the casts does not matter, as no widget is two of these kinds; any other kind gives
// its full width.
int TextRoom(const QWidget& control) {
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&control)) {
        const int margin = static_cast<int>(2 * edit->document()->documentMargin());
        // The scroll bar is subtracted even while hidden, so the lines still fit once it appears.
        return edit->width() - 2 * edit->frameWidth() -
               edit->verticalScrollBar()->sizeHint().width() - margin;
    }
    // Qt uses a negative indent to mean "automatic"; it counts as 0 here, so that it does not add
    // room.
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    if (qobject_cast<const QGroupBox*>(&control)) return control.width() - kCaptionMargin;
    return control.width();
}

// With a base of 13 px and lines that first fit at 11, it tries 13, 12 and 11 and returns 11. A
// base below 8 px, or one set in points (pixelSize() is then -1), skips the loop and comes back
// unchanged.
QFont FittingFont(const QFont& base, const std::vector<std::string>& lines, int room) {
    QFont font = base;
    for (int pixels = base.pixelSize(); pixels >= kSmallestPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (const std::string& line : lines)
            fits = fits && metrics.horizontalAdvance(QString::fromStdString(line)) <= room;
        if (fits) break;
    }
    return font;
}

void FitPanelFonts(const MainControls& controls, const PanelTexts& texts) {
    for (const auto& [control, lines] : WidestPanelLines(texts)) {
        QWidget* w = controls[control];
        // A control that is not there is passed over.
        if (!w) continue;
        const QFont font = FittingFont(w->font(), lines, TextRoom(*w));
        if (font != w->font()) w->setFont(font);
    }
}

}  // namespace vx
