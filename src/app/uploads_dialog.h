#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "uploads/upload_outputs.h"

class QLabel;
class QTableWidget;

namespace vx {

// The texts of one service's row.
std::string LastDeliveredText(int64_t utcSeconds);  // "2026-12-26 06:40:12 UTC", or "never"
std::string LastErrorText(const SenderStatus& status);

// Setting - Uploads: for each service of the uploads file its last delivery, what waits in its
// outbox, its last error and a Test button with the Test's answer. Read again twice a second
// while open; a Test's request runs on a thread of its own, so the window never waits for it.
class UploadsDialog final : public QDialog {
  public:
    UploadsDialog(UploadOutputs& uploads, QWidget* owner);

    // The figures as they now stand (the timer calls it).
    void Refresh();
    QTableWidget* table() const { return table_; }

  private:
    void SetCell(int row, int column, const std::string& text);

    UploadOutputs& uploads_;
    QTableWidget* table_ = nullptr;
};

}  // namespace vx
