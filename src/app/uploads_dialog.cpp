/*
 * Lists each upload service with its delivery state and a Test button, or explains how to set
 * uploads up when there are none. The constructor builds one row per status, and the row number
 * serves afterwards as the service's index in UploadOutputs, both for starting a Test and for
 * reading its answer. A timer calls Refresh, which polls the states and rewrites the cells, so
 * nothing has to notify the dialog.
 */
#include "app/uploads_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "uploads/upload_item.h"

namespace vx {

namespace {

// In the order of the header labels below; kColumns comes last and so is their number.
enum Column { kService, kDelivered, kPending, kDropped, kError, kTest, kAnswer, kColumns };

constexpr int kRefreshMs = 500;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

std::string LastDeliveredText(int64_t utcSeconds) {
    // Zero or less stands for no delivery so far.
    return utcSeconds > 0 ? UtcSpaceText(utcSeconds) + " UTC" : "never";
}

std::string LastErrorText(const SenderStatus& s) {
    // A sender that is still running shows its last error alone, which may be empty; the prefix
    // marks one that has stopped.
    if (!s.stopped) return s.lastError;
    return "stopped until its settings are mended: " + s.lastError;
}

UploadsDialog::UploadsDialog(UploadOutputs& uploads, QWidget* owner)
    : QDialog(owner), uploads_(uploads) {
    setObjectName(QStringLiteral("uploadsDialog"));
    setWindowTitle(QStringLiteral("Uploads"));
    auto* layout = new QVBoxLayout(this);
    const std::vector<SenderStatus> statuses = uploads_.Statuses();
    // Without services table_ stays null, which Refresh checks, so the timer can run in either
    // case.
    if (statuses.empty()) {
        auto* none = new QLabel(QStringLiteral("No uploads in this run: name a file with "
                                               "--uploads, or put uploads.ini beside the settings "
                                               "file (docs/uploads.md)."),
                                this);
        none->setObjectName(QStringLiteral("noUploads"));
        none->setWordWrap(true);
        layout->addWidget(none);
    } else {
        table_ = new QTableWidget(static_cast<int>(statuses.size()), kColumns, this);
        table_->setObjectName(QStringLiteral("uploadsTable"));
        table_->setHorizontalHeaderLabels(
            {QStringLiteral("Service"), QStringLiteral("Last delivered"), QStringLiteral("Pending"),
             QStringLiteral("Dropped"), QStringLiteral("Last error"), QString(),
             QStringLiteral("Test answer")});
        table_->verticalHeader()->hide();
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setSelectionMode(QAbstractItemView::NoSelection);
        for (int row = 0; row < table_->rowCount(); ++row) {
            const std::string& name = statuses[static_cast<size_t>(row)].service;
            auto* test = new QPushButton(QStringLiteral("Test"), table_);
            test->setObjectName(Q("test-" + name));
            test->setToolTip(QStringLiteral("Sends the newest minute to the service now"));
            // The row is captured by value, since the loop variable is gone when the button is
            // clicked. Refresh follows at once, so the button's state and the answer need not wait
            // for the next tick.
            connect(test, &QPushButton::clicked, this, [this, row] {
                uploads_.StartTest(static_cast<size_t>(row));
                Refresh();
            });
            table_->setCellWidget(row, kTest, test);
        }
        layout->addWidget(table_);
        // Filled before the columns are sized, so that the widths fit the real texts and not just
        // the headers.
        Refresh();
        table_->resizeColumnsToContents();
        table_->horizontalHeader()->setStretchLastSection(true);
        setMinimumWidth(760);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &UploadsDialog::Refresh);
    timer->start(kRefreshMs);
}

void UploadsDialog::SetCell(int row, int column, const std::string& text) {
    QTableWidgetItem* item = table_->item(row, column);
    // Cells are made on first use; the table takes ownership of the item.
    if (!item) {
        item = new QTableWidgetItem;
        table_->setItem(row, column, item);
    }
    // Unchanged texts are left alone, which spares a repaint on each tick.
    if (item->text() != Q(text)) item->setText(Q(text));
}

void UploadsDialog::Refresh() {
    if (!table_) return;
    const std::vector<SenderStatus> statuses = uploads_.Statuses();
    // Bounded by both counts, as the table keeps the number of rows it was built with.
    for (int row = 0; row < table_->rowCount() && row < static_cast<int>(statuses.size()); ++row) {
        const SenderStatus& s = statuses[static_cast<size_t>(row)];
        SetCell(row, kService, s.service);
        SetCell(row, kDelivered, LastDeliveredText(s.lastDeliveredUtc));
        SetCell(row, kPending, std::to_string(s.pending));
        SetCell(row, kDropped, std::to_string(s.dropped));
        SetCell(row, kError, LastErrorText(s));
        const TestAnswer answer = uploads_.TestOf(static_cast<size_t>(row));
        SetCell(row, kAnswer, answer.text);
        // Disabled while its Test runs, so a second cannot be started from here; the first refresh
        // after the answer enables it again.
        if (auto* test = qobject_cast<QPushButton*>(table_->cellWidget(row, kTest)))
            test->setEnabled(answer.state != TestAnswer::State::Running);
    }
}

}  // namespace vx
