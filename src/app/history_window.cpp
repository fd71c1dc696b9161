/*
 * Lists the past measurements of a data folder and plots, overlays and exports the chosen ones.
 * Reload reads the folder on a thread that leaves its result in read_ under readMutex_ and queues
 * TakeLoaded, which moves it into measurements_ on the GUI thread and rebuilds the list. List rows
 * and measurements_ share their indices, so a selection becomes measurements by row number.
 * Changes of selection, unit or alignment end in ShowSelection, which rebuilds the series and the
 * notes line. Exports are composed in memory and refused where the path is a listed data file or
 * its log.
 */
#include "app/history_window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/history_texts.h"
#include "app/plot_widget.h"
#include "log/regular_file.h"
#include "settings/dialog/ui_text.h"

namespace vx {

namespace {

// In the order of the header labels. kNotes has to stay the last real column: ShowList fits the
// widths of those before it, and the header stretches the last one.
enum Column { kStart, kDevice, kDuration, kMeanCpm, kMeanDose, kNotes, kColumns };

QString FileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

QString Number(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

QString SaveWithDialog(QWidget* owner, const QString& caption, const QString& suggested,
                       const QString& filter) {
    return QFileDialog::getSaveFileName(owner, caption, suggested, filter);
}

}  // namespace

HistoryWindow::HistoryWindow(std::string dataFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), chooser(SaveWithDialog), dataFolder_(std::move(dataFolder)) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(UiText("履歴"));
    resize(900, 640);

    list_ = new QTreeWidget;
    list_->setObjectName(QStringLiteral("HistoryList"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({UiText("開始"), UiText("入力デバイス"), UiText("計測時間"),
                            UiText("平均CPM"), UiText("平均 μSv/h"), UiText("備考")});
    list_->header()->setStretchLastSection(true);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelection(); });

    plot_ = new PlotWidget;
    plot_->setObjectName(QStringLiteral("HistoryPlot"));
    unit_ = new QComboBox;
    unit_->addItems({QStringLiteral("CPM"), QStringLiteral("μSv/h")});
    // activated comes only from the user's choice, so the setCurrentIndex in SetUnit does not call
    // back into this.
    connect(unit_, &QComboBox::activated, this,
            [this](int index) { SetUnit(index == 0 ? PlotUnit::Cpm : PlotUnit::DoseRate); });
    align_ = new QCheckBox(UiText("開始をそろえる"));
    connect(align_, &QCheckBox::toggled, this, [this] { ShowSelection(); });
    auto* autoscale = new QPushButton(UiText("自動スケール"));
    connect(autoscale, &QPushButton::clicked, plot_, [this] { plot_->Autoscale(); });
    auto* png = new QPushButton(UiText("PNG保存…"));
    connect(png, &QPushButton::clicked, this, [this] { AskAndExport(true); });
    auto* csv = new QPushButton(UiText("CSV保存…"));
    connect(csv, &QPushButton::clicked, this, [this] { AskAndExport(false); });
    auto* reload = new QPushButton(UiText("再読込"));
    connect(reload, &QPushButton::clicked, this, [this] { Reload(); });
    notes_ = new QLabel;
    notes_->setObjectName(QStringLiteral("HistoryNotes"));
    // Plain text, because file names and problem texts may hold characters that rich text would
    // take for markup.
    notes_->setTextFormat(Qt::PlainText);
    notes_->setWordWrap(true);

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(UiText("単位")));
    tools->addWidget(unit_);
    tools->addWidget(align_);
    tools->addWidget(autoscale);
    tools->addStretch();
    tools->addWidget(png);
    tools->addWidget(csv);
    tools->addWidget(reload);
    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(tools);
    lowerLayout->addWidget(plot_, 1);
    lowerLayout->addWidget(notes_);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(list_);
    split->addWidget(lower);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);

    // Last, since it writes to notes_ and its result fills list_.
    Reload();
}

// The flag goes up before the join so the reader can stop early. The join has to come before the
// members go, because the thread writes to read_ through this.
HistoryWindow::~HistoryWindow() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
}

// One reader at a time: requests made while one runs collapse into a single flag, so three of them
// cause one further reading. loading_ and reloadWanted_ belong to the GUI thread alone and need no
// lock.
void HistoryWindow::Reload() {
    if (loading_) {
        reloadWanted_ = true;
        return;
    }
    // Assigning to a std::thread that is still joinable would end the program.
    if (reader_.joinable()) reader_.join();
    loading_ = true;
    notes_->setText(UiText("読み込み中…"));
    reader_ = std::thread([this, folder = dataFolder_] {
        std::vector<PastMeasurement> list = ListPastMeasurements(folder, &stop_);
        {
            // Held only for the move, not for the reading, so TakeLoaded never waits here for the
            // disk.
            std::lock_guard lock(readMutex_);
            read_ = std::move(list);
        }
        // The window outlives this thread (its destructor waits), so the call can be queued.
        QMetaObject::invokeMethod(
            this, [this] { TakeLoaded(); }, Qt::QueuedConnection);
    });
}

// Takes the result directly, without an event loop. It loops because TakeLoaded may start a wanted
// reload; the queued call left over from the reader finds read_ empty and returns.
void HistoryWindow::WaitLoaded() {
    while (loading_) {
        if (reader_.joinable()) reader_.join();
        TakeLoaded();
    }
}

void HistoryWindow::TakeLoaded() {
    {
        std::lock_guard lock(readMutex_);
        // No value means nothing new was handed over; an empty folder still hands over a value, an
        // empty vector.
        if (!read_) return;
        measurements_ = std::move(*read_);
        // Moving out of the optional leaves it holding an emptied vector, so without the reset a
        // second call would wipe measurements_.
        read_.reset();
    }
    if (reader_.joinable()) reader_.join();
    // Cleared before the Reload below, which would otherwise only set reloadWanted_ again and
    // start nothing.
    loading_ = false;
    ShowList();
    if (reloadWanted_) {
        reloadWanted_ = false;
        Reload();
    }
}

// Adds the rows in the order of measurements_ and leaves sorting off; Selected relies on row n
// being element n.
void HistoryWindow::ShowList() {
    list_->clear();
    for (const PastMeasurement& m : measurements_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kStart, QString::fromStdString(m.startText));
        item->setText(kDevice, QString::fromStdString(m.device));
        item->setText(kDuration, QString::fromStdString(DurationText(m.minutes)));
        // With no minutes there is no mean, so both cells stay blank instead of showing a zero
        // that looks measured.
        if (m.minutes > 0) {
            item->setText(kMeanCpm, Number(m.meanCpm, 1));
            item->setText(kMeanDose, Number(m.meanUsvH, 4));
        }
        item->setText(kNotes, ProblemsText(m.problems, QStringLiteral("; ")));
        item->setToolTip(
            kNotes, FileNameOf(m.dataPath) + "\n" + ProblemsText(m.problems, QStringLiteral("\n")));
        item->setToolTip(kStart, QString::fromStdString(m.dataPath));
        for (int c : {kDuration, kMeanCpm, kMeanDose}) item->setTextAlignment(c, Qt::AlignRight);
    }
    for (int c = 0; c < kNotes; ++c) list_->resizeColumnToContents(c);
    if (measurements_.empty())
        notes_->setText(
            UiText("計測データがありません: %1").arg(QString::fromStdString(dataFolder_)));
    else
        SelectRows({0});
}

// A row outside the list yields a null item and is skipped. The closing ShowSelection redraws even
// when the selection did not change and no signal came.
void HistoryWindow::SelectRows(const std::vector<int>& rows) {
    list_->clearSelection();
    for (int row : rows)
        if (QTreeWidgetItem* item = list_->topLevelItem(row)) item->setSelected(true);
    ShowSelection();
}

// The pointers lead into measurements_ and hold only until TakeLoaded replaces it, so callers use
// them at once. The order is that of the list, not of the clicks. The size check covers a list
// that still shows rows of an earlier, longer reading.
std::vector<const PastMeasurement*> HistoryWindow::Selected() const {
    std::vector<const PastMeasurement*> out;
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        if (list_->topLevelItem(row)->isSelected() &&
            static_cast<size_t>(row) < measurements_.size())
            out.push_back(&measurements_[static_cast<size_t>(row)]);
    return out;
}

void HistoryWindow::SetUnit(PlotUnit unit) {
    unit_->setCurrentIndex(unit == PlotUnit::Cpm ? 0 : 1);
    ShowSelection();
}

// toggled also follows setChecked, but only on a real change; the call below covers the unchanged
// case.
void HistoryWindow::SetAlignStarts(bool align) {
    align_->setChecked(align);
    ShowSelection();
}

void HistoryWindow::ShowSelection() {
    const PlotUnit unit = unit_->currentIndex() == 0 ? PlotUnit::Cpm : PlotUnit::DoseRate;
    std::vector<PlotSeries> series;
    QStringList notes;
    for (const PastMeasurement* m : Selected()) {
        // Eleven characters from the sixth on: a start written 2024-05-01 12:34:56 is shortened to
        // 05-01 12:34.
        const QString label = QString::fromStdString(m->startText).mid(5, 11) + " " +
                              QString::fromStdString(m->device);
        // The size before the push is the new series' own index, so the first gets colour 0, the
        // second colour 1.
        series.push_back(SeriesOf(m->data, unit, label, SeriesColor(series.size())));
        if (!m->problems.empty())
            notes << FileNameOf(m->dataPath) + ": " +
                         ProblemsText(m->problems, QStringLiteral("; "));
    }
    const bool align = align_->isChecked();
    if (align) AlignStarts(series);
    plot_->SetSeries(std::move(series), unit, align);
    notes_->setText(notes.isEmpty()
                        ? UiText("ホイール: 拡大縮小　ドラッグ: 移動　ダブルクリック: 全体")
                        : notes.join('\n'));
}

namespace {

// An export goes only into a regular file of its own, as the log does.
QString SaveExport(const QString& path, const QByteArray& bytes) {
    std::string why;
    if (WriteRegularFile(path.toStdString(),
                         std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                         &why))
        return {};
    return UiText("保存できません: %1").arg(QString::fromStdString(why));
}

}  // namespace

bool HistoryWindow::IsDataFile(const QString& path) const {
    // Through a link too: the canonical names are compared where the file exists.
    const QFileInfo target(path);
    // canonicalFilePath is empty for a file that does not exist, so a new target is compared by
    // its absolute path.
    const QString name = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    for (const PastMeasurement& m : measurements_) {
        const QFileInfo file(QString::fromStdString(m.dataPath));
        if ((file.exists() ? file.canonicalFilePath() : file.absoluteFilePath()) == name)
            return true;
        // Nor the log beside it.
        const QString log = file.absoluteFilePath().chopped(4) + QStringLiteral(".txt");
        // The last four characters make way for the log's ending: /d/run.csv gives /d/run.txt.
        const QFileInfo logInfo(log);
        if ((logInfo.exists() ? logInfo.canonicalFilePath() : log) == name) return true;
    }
    return false;
}

QString HistoryWindow::ExportPng(const QString& path) {
    if (IsDataFile(path)) return UiText("計測データのファイルには書き込みません");
    QByteArray png;
    QBuffer buffer(&png);
    // Encoded into memory first, so a failed encoding leaves the target file untouched.
    if (!buffer.open(QIODevice::WriteOnly) || !plot_->Render().save(&buffer, "PNG"))
        return UiText("保存できません: %1").arg(buffer.errorString());
    return SaveExport(path, png);
}

QString HistoryWindow::ExportCsv(const QString& path) {
    // The measurements' own files stay as their writer left them.
    if (IsDataFile(path)) return UiText("計測データのファイルには書き込みません");
    // The data files' own header with a leading file column, which tells the measurements apart
    // once their rows are joined. With nothing selected, only this line is written.
    QByteArray out =
        "file," +
        QByteArray(kDataFileHeader.data(), static_cast<qsizetype>(kDataFileHeader.size())) + "\n";
    for (const PastMeasurement* m : Selected()) {
        const QByteArray name = FileNameOf(m->dataPath).toUtf8();
        for (const DataRow& r : m->data.rows) {
            // Every number with '.' as its point, whatever the locale.
            out += name + ',' + QByteArray::fromStdString(r.time.LocalText()).replace(' ', 'T');
            // Sign and digits are made apart, so offsets under an hour keep their sign: -210 gives
            // -03:30 and -30 gives -00:30.
            const int off = r.time.offsetMinutes;
            out += QStringLiteral("%1%2:%3")
                       .arg(off < 0 ? '-' : '+')
                       .arg(std::abs(off) / 60, 2, 10, QLatin1Char('0'))
                       .arg(std::abs(off) % 60, 2, 10, QLatin1Char('0'))
                       .toLatin1();
            out += ',' + QByteArray::number(r.minute) + ',' + QByteArray::number(r.counts);
            for (double v : {r.cpm, r.cpmLow, r.cpmHigh})
                out += ',' + QByteArray::number(v, 'f', 4);
            // The comma is written even without a corrected value; the empty field keeps the later
            // columns in place.
            out += ',';
            if (r.cpmDeadTimeCorrected) out += QByteArray::number(*r.cpmDeadTimeCorrected, 'f', 4);
            for (double v : {r.usvH, r.usvHLow, r.usvHHigh, r.gapSeconds})
                out += ',' + QByteArray::number(v, 'f', 4);
            out += '\n';
        }
    }
    return SaveExport(path, out);
}

void HistoryWindow::AskAndExport(bool png) {
    // The name is appended directly, so the suggestion lies inside the folder only if dataFolder_
    // ends in a separator.
    const QString suggested = QString::fromStdString(dataFolder_) +
                              (png ? QStringLiteral("history.png") : QStringLiteral("history.csv"));
    const QString path =
        chooser(this, png ? UiText("PNG保存…") : UiText("CSV保存…"), suggested,
                png ? QStringLiteral("PNG (*.png)") : QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog leaves the notes line as it was.
    if (path.isEmpty()) return;
    const QString error = png ? ExportPng(path) : ExportCsv(path);
    notes_->setText(error.isEmpty() ? UiText("保存しました: %1").arg(path) : error);
}

}  // namespace vx
