/*
 * Builds the real About box and checks its texts, icon, size, layout and ways of closing. Child
 * widgets are found by searching the dialog's tree, by text or by the controlId property, so the
 * tests don't depend on member names.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "settings/dialog/about_box.h"
#include "settings/dialog/dialog_font.h"
#include "settings/dialog/template_widgets.h"
#include "text_clearance.h"

namespace vx {
namespace {

// Filled so that the pixmap is not null, which the icon check relies on.
QIcon TestIcon() {
    QPixmap p(32, 32);
    p.fill(Qt::red);
    return QIcon(p);
}

// Labels without text are skipped, which keeps a label showing only a picture out of the count.
QStringList Texts(const QDialog& box) {
    QStringList texts;
    for (auto* l : box.findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l->text();
    return texts;
}

TEST(AboutBox, ShowsNameVersionMakerAndIcon) {
    AboutBox box(TestIcon());
    EXPECT_EQ(box.objectName(), "ABOUTBOX");
    EXPECT_EQ(box.windowTitle(), "About");
    const QStringList texts = Texts(box);
    EXPECT_TRUE(texts.contains("Vextrion"));
    EXPECT_TRUE(texts.contains("Version 1.05"));
    EXPECT_EQ(texts.size(), 6);  // name, version, project number, maker, two address lines
    QLabel* icon = nullptr;
    for (auto* l : box.findChildren<QLabel*>())
        if (l->property("controlId").toInt() == 1007) icon = l;
    // Must be an ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(box.size(), ToPixels({0, 0, 125, 75}, BaseUnitsOf(box.font())).size());
}

TEST(AboutBox, EveryTextLiesClearOfItsNeighbours) {
    AboutBox box(TestIcon());
    test::ExpectTextsInTheClear(&box);
}

TEST(AboutBox, ClosesByOkEscapeAndTheCloseBox) {
    // Each way needs its own box, because closing hides it. If no button reads "OK", nothing is
    // clicked and the final check fails for way 0.
    for (int way = 0; way < 3; ++way) {
        AboutBox box(TestIcon());
        box.show();
        ASSERT_TRUE(box.isVisible());
        if (way == 0) {
            for (auto* b : box.findChildren<QAbstractButton*>())
                if (b->text() == "OK") b->click();
        } else if (way == 1) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&box, &escape);
        } else {
            box.close();
        }
        EXPECT_FALSE(box.isVisible()) << way;
    }
}

}  // namespace
}  // namespace vx
