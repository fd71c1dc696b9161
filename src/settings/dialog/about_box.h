#pragma once

#include <QDialog>
#include <QIcon>

namespace vx {

// "ABOUTBOX": the program's name, version and icon, and its maker. Closed by OK, Escape or the
// close box; it changes nothing. Run it with exec().
class AboutBox final : public QDialog {
  public:
    // `icon` is the program's icon; without one, the application's icon is shown.
    explicit AboutBox(const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace vx
