// The main window's controls, menu and frame as they are created.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "app/client_area.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

// Checks the main window right after creation by comparing what Qt reports about its widgets with
// kControlTable and with values written out by hand. Each test calls Make() before it touches
// window. The helpers turn a table row's text into a QString, read back the text a widget shows
// and match a widget's class to its ControlKind, and the test that walks the whole table uses all
// three. Rows are counted from 1 in messages and hand-written placements but from 0 in the arrays.
// Only the fixed-size test shows the window and runs the event loop.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The text a control shows, whatever its kind.
QString ShownText(QWidget* w) {
    // The classes tried here do not derive from one another, so the order of the casts does not
    // matter. QAbstractButton covers push buttons and radio buttons alike. A combo box or slider
    // falls through to the empty string, which is why the caller leaves those two kinds out.
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return {};
}

// Each cast gives a null pointer for a widget of another class, and the pointer turns into the
// bool result. The three text kinds share QLabel, so this cannot tell a bordered text from a
// right-aligned one.
bool IsKind(QWidget* w, ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupBox:
            return qobject_cast<QGroupBox*>(w);
        case ControlKind::PushButton:
            return qobject_cast<QPushButton*>(w);
        case ControlKind::StaticText:
        case ControlKind::BorderedText:
        case ControlKind::RightText:
            return qobject_cast<QLabel*>(w);
        case ControlKind::MultiLineEdit:
            return qobject_cast<QPlainTextEdit*>(w);
        case ControlKind::FactorLineEdit:
            return qobject_cast<QLineEdit*>(w);
        case ControlKind::DropDownList:
            return qobject_cast<QComboBox*>(w);
        case ControlKind::RadioButton:
            return qobject_cast<QRadioButton*>(w);
        case ControlKind::Trackbar:
            return qobject_cast<QSlider*>(w);
    }
    // Reached only by a value that matches no case. Without a default label, a compiler that warns
    // about switches can point out an enumerator added later.
    return false;
}

// Rows of the table, as (number, x, y, w, h, id) to be checked against what was created.
struct Placement {
    // Counted from 1, so row 2 is rows[1].
    int row;
    int x, y, w, h, id;
};

// Joins the window fixture with a Placement parameter, so each placement runs as a test of its own
// with a new fixture object.
class ControlRowTest : public WindowTest, public ::testing::WithParamInterface<Placement> {};

// Frames and controls whose positions follow from the scope and graph views, worked out by hand.
INSTANTIATE_TEST_SUITE_P(
    DerivedPositions, ControlRowTest,
    ::testing::Values(Placement{2, 13, 12, 198, 106, 0}, Placement{7, 34, 358, 362, 20, 100},
                      Placement{29, 194, 20, 15, 12, 400}, Placement{30, 194, 104, 15, 12, 401},
                      Placement{1, 5, 0, 754, 386, 200}, Placement{26, 247, 69, 40, 20, 302}));

TEST_P(ControlRowTest, SitsWhereTheLayoutPutsIt) {
    Make();
    const Placement p = GetParam();
    QWidget* w = window->controls().rows[p.row - 1];
    EXPECT_EQ(w->geometry(), QRect(p.x, p.y, p.w, p.h));
    EXPECT_EQ(w->property("controlId").toInt(), p.id);
}

TEST_F(WindowTest, EveryControlHasItsRowsKindTextIdAndGeometry) {
    Make();
    const MainControls& c = window->controls();
    for (size_t row = 0; row < kControlTable.size(); ++row) {
        const ControlDef& d = kControlTable[row];
        // rows and kControlTable run in parallel: the widget at an index was made from the
        // definition at the same index.
        QWidget* w = c.rows[row];
        SCOPED_TRACE("row " + std::to_string(row + 1));
        // Stops the test here on a missing widget, as the lines below dereference it.
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(IsKind(w, d.kind));
        EXPECT_EQ(w->parentWidget(), &window->client());
        EXPECT_EQ(w->property("controlId").toInt(), d.id);
        // A drop-down's height is taken from the widget itself, so for that kind only position and
        // width are really compared.
        const int h = d.kind == ControlKind::DropDownList ? w->height() : d.h;
        EXPECT_EQ(w->geometry(), QRect(d.x, d.y, d.w, h));
        if (d.kind != ControlKind::DropDownList && d.kind != ControlKind::Trackbar) {
            EXPECT_EQ(ShownText(w), Q(d.text));
        }
        // isVisibleTo() asks whether the widget would appear if the window were shown, so it can
        // hold although show() was not called.
        EXPECT_TRUE(w->isVisibleTo(window.get()));
        // Control::Count marks a row without a named control. For the others, lookup by name must
        // give the very widget that stands in the row.
        if (d.control != Control::Count) {
            EXPECT_EQ(c[d.control], w);
        }
    }
}

TEST_F(WindowTest, ControlsAreStackedInCreationOrder) {
    Make();
    // Qt keeps children() in stacking order, later ones on top, and raise() or lower() would move
    // a widget within it.
    const QObjectList children = window->client().children();
    int last = -1;
    for (QWidget* w : window->controls().rows) {
        const int at = static_cast<int>(children.indexOf(w));
        // Other children may stand in between, as only a rising index is asked for. A widget that
        // is no child gives -1 and fails even in the first round, since -1 is not greater than the
        // starting -1.
        EXPECT_GT(at, last);
        last = at;
    }
}

TEST_F(WindowTest, ControlsButTheTrackbarUseTheGothicGuiFont) {
    Make();
    for (size_t row = 0; row < kControlTable.size(); ++row) {
        if (kControlTable[row].kind == ControlKind::Trackbar) continue;
        QWidget* w = window->controls().rows[row];
        // QFontInfo names the font really in use, not the one requested, so a substituted family
        // fails here.
        EXPECT_EQ(QFontInfo(w->font()).family(), QStringLiteral("IPAPGothic")) << row + 1;
    }
}

TEST_F(WindowTest, TargetListReadsTenToThousandWithHundredSelected) {
    Make();
    auto* combo = qobject_cast<QComboBox*>(window->controls()[Control::TargetCountCombo]);
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    EXPECT_EQ(items.join(','), QStringLiteral("10,20,50,100,200,500,1000"));
    // Index 3 counts from 0: 10, 20, 50, then 100.
    EXPECT_EQ(combo->currentIndex(), 3);
}

TEST_F(WindowTest, TrackbarRunsFromZeroTo1110WithoutTicks) {
    Make();
    auto* slider = qobject_cast<QSlider*>(window->controls()[Control::GraphScrollBar]);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 1110);
    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
}

TEST_F(WindowTest, MenuHoldsFileSettingHelpWithTheirCommandIds) {
    Make();
    QStringList seen;
    for (QAction* top : window->menuBar()->actions()) {
        // Each entry of the menu bar must own a submenu, because menu() is used without a null
        // check.
        for (QAction* item : top->menu()->actions())
            seen << top->text() + "/" + item->text() + "=" +
                        QString::number(item->property("commandId").toInt());
    }
    // One joined string checks names, ids, order and the absence of extra entries together.
    EXPECT_EQ(seen.join(' '), QStringLiteral("File/履歴=40010 File/Spectrum...=40016 "
                                             "File/ログフォルダを開く=40011 "
                                             "File/Exit=40001 Setting/Setting=40002 "
                                             "Setting/信号を解析...=40012 "
                                             "Setting/Alarm levels=40013 "
                                             "Setting/Uploads=40014 "
                                             "Help/Readme=40005 Help/About=40003"));
}

TEST_F(WindowTest, FrameHasTheCaptionIconAndMaximiseBoxAndKeepsTheClientSize) {
    Make();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vextrion (Tessaquin)"));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->client().size(), QSize(kClientWidth, kClientHeight));
    // The status line lies below every control; nothing else moved for it.
    for (QWidget* w : window->controls().rows)
        if (!qobject_cast<QComboBox*>(w)) {
            // QRect::bottom() is top + height - 1, so the frame in row 1, at y 0 with height 386,
            // gives 385. Drop-downs are left out, as their height does not come from the table.
            EXPECT_LE(w->geometry().bottom(), kClientHeight);
        }
    EXPECT_GE(window->statusLine().geometry().top(), kClientHeight);
    EXPECT_GE(window->centralWidget()->minimumHeight(), kClientHeight + kStatusLineHeight);
}

TEST_F(WindowTest, TheWindowHasAFixedSize) {
    Make();
    window->show();
    QApplication::processEvents();
    const QSize size = window->size();
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->minimumSize(), size);
    EXPECT_GE(size.height(), kClientHeight + kStatusLineHeight);
    // Qt clamps resize() to the minimum and maximum size. With both equal, the request for 200 by
    // 150 more pixels must change nothing.
    window->resize(size + QSize(200, 150));
    QApplication::processEvents();
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->centralWidget()->size(),
              QSize(kClientWidth, kClientHeight + kStatusLineHeight));
}

}  // namespace
}  // namespace vx::test
