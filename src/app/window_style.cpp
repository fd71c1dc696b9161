/*
 * Puts a proxy over the Windows style that answers requests for the two extension arrows with a
 * placeholder icon. The placeholder's engine remembers the base style, the arrow and the
 * direction, and fetches the real icon at the first call that needs it. Other icons go straight
 * through to the base style.
 */
#include "app/window_style.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <optional>

namespace vx {

namespace {

// Stands for one of the style's icons and asks the style for it on first use.
class DeferredStyleIcon final : public QIconEngine {
  public:
    DeferredStyleIcon(QStyle* style, QStyle::StandardPixmap which, bool rightToLeft)
        : style_(style), which_(which), rightToLeft_(rightToLeft) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("vx-deferred-style-icon"); }
    // Asking whether the icon is null counts as a use and fetches it.
    bool isNull() override { return Icon().isNull(); }
    // A clone shares an icon already fetched; otherwise it does its own fetching later.
    QIconEngine* clone() const override { return new DeferredStyleIcon(*this); }

  private:
    // The optional tells "not asked yet" from "asked and got an empty icon", so the style is asked
    // once per engine.
    const QIcon& Icon() {
        if (!icon_) {
            // The caller's option may be gone by now, so a fresh one is built from the saved
            // direction.
            QStyleOption option;
            option.direction = rightToLeft_ ? Qt::RightToLeft : Qt::LeftToRight;
            icon_ = style_ ? style_->standardIcon(which_, &option) : QIcon();
        }
        return *icon_;
    }

    // Becomes null if the style is destroyed before the first use; Icon() then gives an empty
    // icon.
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    bool rightToLeft_;
    std::optional<QIcon> icon_;
};

}  // namespace

// QProxyStyle takes ownership of the base style.
WindowStyle::WindowStyle(QStyle* base) : QProxyStyle(base) {}

QIcon WindowStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                const QWidget* widget) const {
    if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    // The direction is settled now, from the option first, then the widget, then the application.
    const bool rightToLeft =
        option ? option->direction == Qt::RightToLeft
               : (widget ? widget->isRightToLeft() : QGuiApplication::isRightToLeft());
    // The engine gets the base style, not this one: asking this one would only return another
    // placeholder, without end. The QIcon owns the engine.
    return QIcon(new DeferredStyleIcon(baseStyle(), which, rightToLeft));
}

QStyle* MakeWindowStyle() {
    QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"));
    return windows ? new WindowStyle(windows) : nullptr;
}

}  // namespace vx
