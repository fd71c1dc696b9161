// The window's style: the extension arrows read from the Windows style only when drawn, and
// drawn as the Windows style draws them; every other icon the Windows style's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

#include "app/window_style.h"

namespace vx::test {
namespace {

// The Windows style, counting how often it is asked for an icon.
class CountingStyle final : public QProxyStyle {
  public:
    // QProxyStyle takes ownership of the style it is given, so the created one needs no delete
    // here.
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // The request is counted and then forwarded, so callers still get real icons whose pixmaps
        // can be checked.
        ++asked;
        return QProxyStyle::standardIcon(which, option, widget);
    }
    // Mutable because standardIcon is const.
    mutable int asked = 0;
};

// The fixed ratio of 1.0 keeps the pixel size independent of the screen, and QImage compares by
// content, which QPixmap does not offer.
QImage Drawn(const QIcon& icon, int size, QIcon::Mode mode) {
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage();
}

TEST(WindowStyle, DrawsEachIconAsTheWindowsStyleDoes) {
    // The reference is an instance of its own, apart from the one handed to the style under test.
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(windows);
    WindowStyle style(QStyleFactory::create(QStringLiteral("Windows")));
    // The two extension arrows take the deferred path; the other two stand for the icons passed
    // straight on.
    const QStyle::StandardPixmap icons[] = {QStyle::SP_ToolBarHorizontalExtensionButton,
                                            QStyle::SP_ToolBarVerticalExtensionButton,
                                            QStyle::SP_MessageBoxWarning, QStyle::SP_ArrowUp};
    for (const QStyle::StandardPixmap which : icons) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            // The direction reaches the style only through the option, and an arrow may be
            // mirrored for right-to-left, so both are compared.
            option.direction = direction;
            const QIcon expected = windows->standardIcon(which, &option);
            const QIcon icon = style.standardIcon(which, &option);
            const auto what = ::testing::Message()
                              << "icon " << which << ", direction " << direction;
            // An icon the Windows style lacks must be missing here too, so null is compared and
            // not refused.
            EXPECT_EQ(icon.isNull(), expected.isNull()) << what;
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes()) << what;
            // Three sizes in two modes give 6 images for each icon and direction, 48 over the
            // whole test.
            for (const int size : {8, 16, 32})
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                    EXPECT_EQ(Drawn(icon, size, mode), Drawn(expected, size, mode))
                        << what << ", " << size << " px, mode " << mode;
        }
    }
}

TEST(WindowStyle, AsksForAnExtensionArrowOnlyOnceItIsDrawn) {
    // The plain pointer is kept to read the counter while the style uses the object as its base.
    auto* counting = new CountingStyle;
    WindowStyle style(counting);
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        counting->asked = 0;
        const QIcon icon = style.standardIcon(which);
        // Neither making the icon nor copying it may fetch the arrow. The copy is drawn first and
        // causes the single request; drawing the original afterwards must reuse that result, so
        // the count stays at 1.
        const QIcon copy = icon;
        EXPECT_EQ(counting->asked, 0) << which;
        EXPECT_FALSE(copy.pixmap(16).isNull()) << which;
        EXPECT_FALSE(icon.pixmap(16).isNull()) << which;
        EXPECT_EQ(counting->asked, 1) << which;
    }
    counting->asked = 0;
    (void)style.standardIcon(QStyle::SP_MessageBoxWarning);
    // Other icons are not deferred: the request comes at once, though nothing is drawn.
    EXPECT_EQ(counting->asked, 1);
}

TEST(WindowStyle, TheMenuBarStaysInTheWindow) {
    // As the window program's look sets it (the tests' main installs it too).
    QMenuBar bar;
    // A native menu bar would be shown by the desktop outside the window.
    EXPECT_FALSE(bar.isNativeMenuBar());
    // The cast proves that the application's style really is a WindowStyle while the bar is
    // checked.
    EXPECT_NE(dynamic_cast<WindowStyle*>(QApplication::style()), nullptr);
}

}  // namespace
}  // namespace vx::test
