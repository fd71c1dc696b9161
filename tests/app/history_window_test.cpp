// The History window over made data files, broken ones among them, and `vextrion --plot`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>

#include "app/history_window.h"
#include "app/plot_command.h"
#include "app/plot_widget.h"
#include "cli/command_line.h"
#include "log/temp_folder.h"
#include "settings/dialog/ui_text.h"

namespace vx::test {
namespace {

// Files of the first version, without gap_s: they stay readable as they are.
const std::string kHeader =
    "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,usv_h_high\n";

// `minutes` rows from `start` (UTC seconds, shown at +09:00) of `cpm` counts each.
std::string Rows(int64_t start, int minutes, const std::function<int(int)>& cpm) {
    std::string out;
    for (int m = 1; m <= minutes; ++m) {
        FileTime t{start + m * 60, 9 * 60};
        std::string iso = t.LocalText();
        iso[10] = 'T';
        const int c = cpm(m);
        char line[256];
        std::snprintf(line, sizeof line, "%s+09:00,%d,%d,%d,%.4f,%.4f,,%.4f,%.4f,%.4f\n",
                      iso.c_str(), m, c, c, c * 0.8, c * 1.2 + 3, c / 150.0, c * 0.8 / 150,
                      (c * 1.2 + 3) / 150);
        out += line;
    }
    return out;
}

constexpr int64_t kDay = 1767312000;  // 2026-01-02 00:00:00 UTC, 09:00 at +09:00

class HistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        day = folder.Slash() + "gc20260102/";
        ::mkdir(day.c_str(), 0755);
        // 09:00: 30 minutes of 30 CPM, then 30 of 120.
        Write("gc-LineIn(U-090000.csv",
              kHeader + Rows(kDay, 60, [](int m) { return m <= 30 ? 30 : 120; }));
        Write("gc-LineIn(U-120000.csv",
              kHeader + Rows(kDay + 3 * 3600, 20, [](int) { return 45; }));
        // Cut short in its third row, as by a power cut.
        const std::string cut = kHeader + Rows(kDay + 4 * 3600, 3, [](int) { return 50; });
        Write("gc-LineIn(U-130000.csv", cut.substr(0, cut.size() - 20));
        Write("gc-LineIn(U-140000.csv", "");
        // A newer version's extra column.
        std::string newer =
            "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,"
            "usv_h,usv_h_low,usv_h_high,temperature\n";
        for (std::string row = Rows(kDay + 6 * 3600, 2, [](int) { return 60; }); !row.empty();) {
            const size_t lf = row.find('\n');
            newer += row.substr(0, lf) + ",21.5\n";
            row.erase(0, lf + 1);
        }
        Write("gc-LineIn(U-150000.csv", newer);
        // Edited by hand: one row spoilt.
        std::string edited = kHeader + Rows(kDay + 7 * 3600, 3, [](int) { return 10; });
        edited.replace(edited.find(",2,10,10,"), 9, ",2,1O,10,");
        Write("gc-LineIn(U-160000.csv", edited);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(day + name, std::ios::binary) << bytes;
    }
    QString Cell(HistoryWindow& w, int row, int column) {
        return w.list().topLevelItem(row)->text(column);
    }

    TempFolder folder;
    std::string day;
};

TEST_F(HistoryTest, ListsEveryMeasurementNewestFirstWithWhatCouldNotBeRead) {
    HistoryWindow w(folder.Slash());
    w.WaitLoaded();
    ASSERT_EQ(w.list().topLevelItemCount(), 6);
    const char* starts[] = {"16:00:00", "15:00:00", "14:00:00", "13:00:00", "12:00:00", "09:00:00"};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(Cell(w, row, 0), QString("2026-01-02 ") + starts[row]) << row;
    // The whole ones.
    EXPECT_EQ(Cell(w, 5, 1), "LineIn(U");
    EXPECT_EQ(Cell(w, 5, 2), "1 h 00 min");
    EXPECT_EQ(Cell(w, 5, 3), "75.0");
    EXPECT_EQ(Cell(w, 5, 4), "0.5000");
    EXPECT_EQ(Cell(w, 5, 5), "");
    EXPECT_EQ(Cell(w, 4, 2), "20 min");
    // The broken ones, listed with what could be read and what could not.
    EXPECT_EQ(Cell(w, 3, 2), "2 min");
    EXPECT_EQ(Cell(w, 3, 5), "4 行目: 途中で切れています");
    EXPECT_EQ(Cell(w, 2, 2), "0 min");
    EXPECT_EQ(Cell(w, 2, 3), "");
    EXPECT_EQ(Cell(w, 2, 5), "空のファイルです");
    EXPECT_EQ(Cell(w, 1, 2), "2 min");
    EXPECT_EQ(Cell(w, 1, 5), "新しい版の列 1 個は読みません");
    EXPECT_EQ(Cell(w, 0, 2), "2 min");
    EXPECT_EQ(Cell(w, 0, 5), "3 行目: counts \"1O\" が数値ではありません");
}

TEST_F(HistoryTest, InEnglishTheColumnsAndTheProblemsAreEnglish) {
    ASSERT_TRUE(InstallEnglishTexts());
    HistoryWindow w(folder.Slash());
    w.WaitLoaded();
    RemoveEnglishTexts();
    EXPECT_EQ(w.windowTitle(), "History");
    EXPECT_EQ(w.list().headerItem()->text(0), "Start");
    EXPECT_EQ(w.list().headerItem()->text(3), "Mean CPM");
    EXPECT_EQ(Cell(w, 3, 5), "line 4: cut short");
    EXPECT_EQ(Cell(w, 2, 5), "the file is empty");
}

TEST_F(HistoryTest, SeveralChosenMeasurementsAreOverlaidAndTheNotesSayWhatWasLeftOut) {
    HistoryWindow w(folder.Slash());
    w.WaitLoaded();
    w.resize(900, 640);
    w.SelectRows({3, 5});
    ASSERT_EQ(w.plot().series().size(), 2u);
    EXPECT_EQ(w.plot().series()[0].points.size(), 2u);
    EXPECT_EQ(w.plot().series()[1].points.size(), 60u);
    EXPECT_NE(w.plot().series()[0].color, w.plot().series()[1].color);
    const PlotView& v = w.plot().view();
    EXPECT_LE(v.x.lo, kDay + 60);
    EXPECT_GE(v.x.hi, kDay + 4 * 3600 + 120);
    EXPECT_GE(v.y.hi, 120 * 1.2 + 3);  // the upper bound of the 120 CPM minutes is in view
    EXPECT_TRUE(w.notes().text().contains("gc-LineIn(U-130000.csv: 4 行目: 途中で切れています"))
        << w.notes().text().toStdString();
    w.SetUnit(PlotUnit::DoseRate);
    EXPECT_NEAR(w.plot().series()[1].points.back().value, 120 / 150.0, 1e-4);
}

TEST_F(HistoryTest, ZoomPanHoverAndAutoscale) {
    HistoryWindow w(folder.Slash());
    w.WaitLoaded();
    w.resize(900, 640);
    w.show();
    w.SelectRows({5});
    PlotWidget& p = w.plot();
    const PlotView all = p.view();
    const QRect area = p.plotArea();
    p.ZoomAt(area.left() + area.width() / 2.0, 0.5);
    EXPECT_NEAR(p.view().x.span(), all.x.span() / 2, 1);
    p.ZoomAt(area.left(), 0.5);
    EXPECT_NEAR(p.view().x.lo, all.x.lo + all.x.span() / 4, 1);  // the left edge stays put
    // Zoomed into the 30 CPM half, the values follow what is in view.
    EXPECT_LT(p.view().y.hi, 120);
    const double before = p.view().x.lo;
    p.PanByPixels(-area.width() / 2.0);  // drag to the left: later times come in
    EXPECT_NEAR(p.view().x.lo, before + p.view().x.span() / 2, 1);
    p.PanByPixels(1e6);
    EXPECT_DOUBLE_EQ(p.view().x.lo, all.x.lo);  // not before the first minute
    // The point under the pointer is read out.
    const double t = kDay + 10 * 60;
    p.HoverAt(PixelOfTime(area, p.view(), t));
    ASSERT_TRUE(p.hover());
    const PlotPoint& hit = p.series()[p.hover()->series].points[p.hover()->point];
    EXPECT_DOUBLE_EQ(hit.t, t);
    EXPECT_EQ(ReadoutText(p.series()[0], hit, PlotUnit::Cpm).toStdString(),
              "01-02 09:00 LineIn(U  2026-01-02 09:10:00  30.0 CPM  (95 %: 24.0 - 39.0)");
    p.Autoscale();
    EXPECT_EQ(p.view().x, all.x);
    EXPECT_EQ(p.view().y, all.y);
}

TEST_F(HistoryTest, ExportsThePictureAndTheRowsButNeverWritesADataFile) {
    const std::string source = day + "gc-LineIn(U-090000.csv";
    const std::string bytes = ReadWholeFile(source);
    struct stat before {};
    ::stat(source.c_str(), &before);

    HistoryWindow w(folder.Slash());

    w.WaitLoaded();
    w.resize(900, 640);
    w.show();
    w.SelectRows({3, 5});
    EXPECT_EQ(w.ExportPng(QString::fromStdString(folder.File("plot.png"))), "");
    QImage png(QString::fromStdString(folder.File("plot.png")));
    EXPECT_EQ(png.size(), w.plot().size());
    EXPECT_EQ(w.ExportCsv(QString::fromStdString(folder.File("rows.csv"))), "");
    const std::string csv = ReadWholeFile(folder.File("rows.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "file," + std::string(kDataFileHeader));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 2 + 60);
    EXPECT_NE(csv.find("gc-LineIn(U-090000.csv,2026-01-02T09:31:00+09:00,31,120,120.0000,"
                       "96.0000,147.0000,,0.8000,"),
              std::string::npos);

    // Neither through its name nor through a link to it.
    EXPECT_EQ(w.ExportCsv(QString::fromStdString(source)).toStdString(),
              "計測データのファイルには書き込みません");
    ::symlink(source.c_str(), folder.File("link.png").c_str());
    EXPECT_NE(w.ExportPng(QString::fromStdString(folder.File("link.png"))), "");
    EXPECT_NE(w.ExportPng(QString::fromStdString(day + "gc-LineIn(U-090000.txt")), "");
    w.Reload();
    w.WaitLoaded();
    struct stat after {};
    ::stat(source.c_str(), &after);
    EXPECT_EQ(ReadWholeFile(source), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(HistoryTest, AnEmptyFolderSaysSo) {
    TempFolder empty;
    HistoryWindow w(empty.Slash());
    w.WaitLoaded();
    EXPECT_EQ(w.list().topLevelItemCount(), 0);
    EXPECT_TRUE(w.notes().text().startsWith("計測データがありません"));
    EXPECT_TRUE(w.plot().series().empty());
}

// `vextrion --plot`, run as a program: it makes its own application, offscreen.
int RunPlot(const std::string& args, std::string* errors) {
    const std::string cmd = ProgramFolder() + "vextrion --plot " + args + " 2>&1 >/dev/null";
    std::FILE* pipe = ::popen(cmd.c_str(), "r");
    char buf[512];
    while (pipe && std::fgets(buf, sizeof buf, pipe)) *errors += buf;
    const int status = pipe ? ::pclose(pipe) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a pixel near (x, y) is the trace's red: the line is 2 pixels wide and smoothed.
bool RedNear(const QImage& image, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(x + dx, y + dy);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) return true;
        }
    return false;
}

TEST_F(HistoryTest, PlotCommandDrawsTheTraceWhereTheDataSays) {
    const std::string data = day + "gc-LineIn(U-090000.csv";
    const std::string out = folder.File("out.png");
    std::string errors;
    ASSERT_EQ(RunPlot("'" + data + "' --plot-out '" + out + "'", &errors), 0) << errors;
    const QImage image(QString::fromStdString(out));
    ASSERT_EQ(image.size(), QSize(kPlotWidth, kPlotHeight));

    // The same scales the command used, from the same data.
    const PastMeasurement m = ReadPastMeasurement(data);
    const std::vector<PlotSeries> series = {SeriesOf(m.data, PlotUnit::Cpm, "", SeriesColor(0))};
    const PlotView view = FitView(series, PlotUnit::Cpm);
    const QRect area = PlotArea(QRect(0, 0, kPlotWidth, kPlotHeight));
    auto x = [&](int minute) {
        return static_cast<int>(std::lround(PixelOfTime(area, view, kDay + minute * 60)));
    };
    auto y = [&](double cpm) {
        return static_cast<int>(std::lround(PixelOfValue(area, view, cpm)));
    };
    for (int minute : {5, 15, 25}) {
        EXPECT_TRUE(RedNear(image, x(minute), y(30))) << "minute " << minute << " at 30 CPM";
        EXPECT_FALSE(RedNear(image, x(minute), y(120))) << "minute " << minute;
    }
    for (int minute : {35, 45, 55}) {
        EXPECT_TRUE(RedNear(image, x(minute), y(120))) << "minute " << minute << " at 120 CPM";
        EXPECT_FALSE(RedNear(image, x(minute), y(30))) << "minute " << minute;
    }
    // Nothing of the trace before the first minute closed.
    EXPECT_FALSE(RedNear(image, area.left() + 2, y(30)));
}

// An infinity in a row once left the plot without a scale, blank, with exit 0: the row is left
// out and said, and the others are drawn.
TEST_F(HistoryTest, PlotCommandLeavesOutARowOfInfinityAndDrawsTheRest) {
    std::string rows = Rows(kDay, 20, [](int) { return 30; });
    const size_t tenth = rows.find(",10,30,30,");
    rows.replace(tenth, 10, ",10,30,inf,");
    const std::string data = folder.File("gc20260102/gc-Inf-100000.csv");
    Write("gc-Inf-100000.csv", kHeader + rows);
    const std::string out = folder.File("inf.png");
    std::string errors;
    ASSERT_EQ(RunPlot("'" + data + "' --plot-out '" + out + "' --lang en", &errors), 0) << errors;
    EXPECT_NE(errors.find("line 11: cpm \"inf\" is not a number"), std::string::npos) << errors;
    const PastMeasurement m = ReadPastMeasurement(data);
    ASSERT_EQ(m.data.rows.size(), 19u);
    const std::vector<PlotSeries> series = {SeriesOf(m.data, PlotUnit::Cpm, "", SeriesColor(0))};
    const PlotView view = FitView(series, PlotUnit::Cpm);
    EXPECT_LT(view.y.hi, 100.0);
    const QRect area = PlotArea(QRect(0, 0, kPlotWidth, kPlotHeight));
    const QImage image(QString::fromStdString(out));
    for (int minute : {5, 15})
        EXPECT_TRUE(RedNear(
            image, static_cast<int>(std::lround(PixelOfTime(area, view, kDay + minute * 60))),
            static_cast<int>(std::lround(PixelOfValue(area, view, 30)))))
            << "minute " << minute;
}

TEST_F(HistoryTest, PlotCommandOnBrokenFiles) {
    std::string errors;
    // Cut short: drawn from what could be read, and told.
    EXPECT_EQ(RunPlot("'" + day + "gc-LineIn(U-130000.csv' --lang en", &errors), 0);
    EXPECT_NE(errors.find("line 4: cut short"), std::string::npos) << errors;
    EXPECT_TRUE(QImage(QString::fromStdString(day + "gc-LineIn(U-130000.png")).width() > 0);
    errors.clear();
    EXPECT_EQ(RunPlot("'" + day + "gc-LineIn(U-140000.csv' --lang en", &errors), 1);
    EXPECT_NE(errors.find("the file is empty"), std::string::npos) << errors;
    errors.clear();
    EXPECT_EQ(RunPlot("'" + folder.File("none.csv") + "'", &errors), 1);
    errors.clear();
    // The data file itself is never the picture.
    const std::string data = day + "gc-LineIn(U-090000.csv";
    const std::string bytes = ReadWholeFile(data);
    EXPECT_EQ(RunPlot("'" + data + "' --plot-out '" + data + "'", &errors), 1);
    EXPECT_EQ(ReadWholeFile(data), bytes);
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

TEST_F(HistoryTest, AlignedStartsLayMeasurementsOfOtherTimesOverEachOther) {
    HistoryWindow w(folder.Slash());
    w.WaitLoaded();
    w.resize(900, 640);
    w.show();
    w.SelectRows({4, 5});  // 12:00 for 20 minutes, 09:00 for an hour
    w.SetAlignStarts(true);
    const PlotWidget& p = w.plot();
    ASSERT_EQ(p.series().size(), 2u);
    EXPECT_TRUE(p.view().elapsed);
    // Both begin at 0 and their first minutes close at 60 s.
    EXPECT_DOUBLE_EQ(p.series()[0].points.front().t, 60);
    EXPECT_DOUBLE_EQ(p.series()[1].points.front().t, 60);
    EXPECT_DOUBLE_EQ(p.view().x.lo, 0);
    EXPECT_DOUBLE_EQ(p.view().x.hi, 60 * 60 + 60);  // the longer one, and a minute of room
    // The read-out still tells the real time of the minute.
    EXPECT_NE(ReadoutText(p.series()[0], p.series()[0].points[0], PlotUnit::Cpm)
                  .indexOf("2026-01-02 12:01:00"),
              -1);
    w.SetAlignStarts(false);
    EXPECT_FALSE(w.plot().view().elapsed);
    EXPECT_DOUBLE_EQ(w.plot().series()[1].points.front().t, kDay + 60);
}

}  // namespace
}  // namespace vx::test
