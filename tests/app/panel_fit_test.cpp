// Every line a panel shows fits its control whole: the font draws wider than the one the panels
// were laid out for, and a cut "]" or a wrapped dose is a wrong reading.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "window_fixture.h"

namespace vx::test {
namespace {

// The room for text, measured here on the widget as it stands.
int Room(QWidget* w) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        return edit->viewport()->width() - static_cast<int>(2 * edit->document()->documentMargin());
    if (auto* label = qobject_cast<QLabel*>(w)) return label->contentsRect().width();
    return w->width() - 16;  // a frame's caption, its indent and some frame line after it
}

// The widest lines of each panel, as the measurement writes them at its largest values.
struct PanelCase {
    Control control;
    std::vector<std::string> lines;
};

const PanelCase kPanels[] = {
    {Control::MinuteListPanel,
     {"Now measuring -->", "5      9999      99.9999", "5min.av.= 9999.9 [cpm]",
      "  99.9999 [μSv/hr]", "Break-------------", "  4[min] av.= 9999.9 [cpm]",
      "  4[min] av.= 609.0 [cpm]"}},
    {Control::MinuteHistoryBox,
     {"time       　 μSv/hr", "23:59:59      99.9999", "-----------------<Break>",
      "total ave.= 99.9999μSv/hr", "total ave.= 3.9743μSv/hr", "---------------------"}},
    {Control::RunListPanel,
     {" 999.99     ( 9999.9 )    99.9999", "----------------------", " n = 1000 * 10 [times] ",
      "  av.time = 999.990 [sec]", "Break------------------", "  9[-] av.= 9999.9 [cpm]"}},
    {Control::RunHistoryBox,
     {"23:59:59      99.9999", "--------------<Break>", "total ave.= 99.9999μSv/hr",
      "Scale over !! ", "このデータは記録されません。"}},
    {Control::MinuteCountLine, {" Count = 9999 / ( 59 [sec] ) "}},
    {Control::IntervalLine, {" Σ999.990 [sec] / ( 1000 [count] )"}},
    {Control::FixedCountFrame, {" 定確度計測 ave.= 99.9999μSv/h "}},
    {Control::LogNameLine, {" gc-WWWWWWWW-235959.txt"}},
};

TEST_F(WindowTest, TheWidestLineOfEveryPanelFitsItsControl) {
    Make();
    window->show();
    QApplication::processEvents();
    for (const PanelCase& p : kPanels) {
        QWidget* w = window->controls()[p.control];
        ASSERT_NE(w, nullptr);
        const QFontMetrics metrics(w->font());
        const int room = Room(w);
        for (const std::string& line : p.lines)
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(line)), room)
                << w->objectName().toStdString() << " (" << w->font().pixelSize() << " px): \""
                << line << "\"";
        // Still a size to read.
        EXPECT_GE(w->font().pixelSize(), 9) << w->objectName().toStdString();
    }
}

}  // namespace
}  // namespace vx::test
