#pragma once

#include <QProxyStyle>

namespace vx {

// The classic Windows style, but the tool bars' and menu bars' extension arrows are read from
// the style only once something draws them: the menu bar makes its arrow button at once, and
// reading the arrow's image loads every image format plugin (GIF, ICO, JPEG and libjpeg) into
// a window that never shows the arrow, before it maps.
class WindowStyle final : public QProxyStyle {
  public:
    explicit WindowStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// The Windows style wrapped in WindowStyle; nullptr where Qt has no Windows style.
QStyle* MakeWindowStyle();

}  // namespace vx
