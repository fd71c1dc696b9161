/*
 * Checks the dialog as it is built: tabs and pages, control ids and captions, list entries, pixel
 * geometry, stacking order and which controls are enabled. No button is pressed here, so nothing
 * is applied to the record; each test sets up the meter or host, opens the dialog and inspects its
 * widgets. Pages are found by tab index and controls by id. The stacking and text clearance checks
 * rely on the controls being direct children of their page.
 */
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "dialog_fixture.h"
#include "settings/dialog/dialog_font.h"
#include "settings/dialog/dialog_template.h"
#include "settings/dialog/template_widgets.h"
#include "text_clearance.h"

namespace vx::test {
namespace {

using C = DialogControl;

QStringList Entries(QComboBox* combo) {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
    return list;
}

TEST_F(DialogTest, HasTheTabControlAndSixPagesInOrder) {
    SettingsDialog& d = Open();
    EXPECT_EQ(d.objectName(), "SETTINGmain");
    EXPECT_EQ(d.windowTitle(), "Setting");
    QTabWidget* tabs = d.tabs();
    // A property that was never set reads as 0 here, so a tab control without its id fails too.
    EXPECT_EQ(tabs->property("controlId").toInt(), 1019);
    const QStringList captions{"入力条件",   "パルス解析", "GM管条件",
                               "定確度計測", "ログ",       "グラフ表示"};
    const QStringList pages{"0_INPUT", "1_PULSE", "2_GEIGER", "3_TPC", "4_OTHER", "5_GRAPH"};
    ASSERT_EQ(tabs->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tabs->tabText(i), captions[i]);
        EXPECT_EQ(tabs->widget(i)->objectName(), pages[i]);
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(d.button(1)->text(), "OK");
    // QDialog hands the Return key to its default push button, so this flag is what makes Enter
    // act as OK.
    EXPECT_TRUE(qobject_cast<QPushButton*>(d.button(1))->isDefault());
    EXPECT_EQ(d.button(2)->text(), "Cancel");
    EXPECT_EQ(d.button(1000)->text(), "Default");
}

TEST_F(DialogTest, SwitchingTabsShowsOnlyTheSelectedPage) {
    SettingsDialog& d = Open();
    // A widget reports itself visible only when all its ancestors are shown, so without this even
    // the selected page would count as hidden.
    d.show();
    for (int shown = 0; shown < 6; ++shown) {
        d.tabs()->setCurrentIndex(shown);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(d.tabs()->widget(i)->isVisible(), i == shown);
    }
    d.hide();
}

TEST_F(DialogTest, ControlsSitOnTheirPagesWithTheirIdsAndTexts) {
    SettingsDialog& d = Open();
    // A control's id, the index of the tab page it belongs on, and its object name.
    struct Where {
        C id;
        int page;
        const char* name;
    };
    for (const Where w : {Where{C::InvertCheck, 0, "InvertCheck"},
                          {C::DialogToneRadio, 0, "DialogToneRadio"},
                          {C::DeviceCombo, 0, "DeviceCombo"},
                          {C::ThresholdEdit, 1, "ThresholdEdit"},
                          {C::DeadTimeCombo, 1, "DeadTimeCombo"},
                          {C::OffsetEdit, 1, "OffsetEdit"},
                          {C::DialogFactorEdit, 2, "DialogFactorEdit"},
                          {C::DialogTargetCombo, 3, "DialogTargetCombo"},
                          {C::LogNameField, 4, "LogNameField"},
                          {C::OpenLogCheck, 4, "OpenLogCheck"},
                          {C::UnitDoseRadio, 5, "UnitDoseRadio"},
                          {C::DoseScaleCombo, 5, "DoseScaleCombo"}}) {
        QWidget* c = d.control(w.id);
        ASSERT_NE(c, nullptr) << w.name;
        // The parent must be the page itself and not the group box drawn around the control.
        // ExpectTextsInTheClear looks only at a page's direct children and would miss anything
        // nested deeper.
        EXPECT_EQ(c->parentWidget(), d.tabs()->widget(w.page)) << w.name;
        EXPECT_EQ(c->objectName(), w.name);
        // The enum value is the control id itself, so renumbering DialogControl changes this
        // property as well.
        EXPECT_EQ(c->property("controlId").toInt(), static_cast<int>(w.id));
    }
    EXPECT_EQ(Button(C::InvertCheck)->text(), "極性反転");
    EXPECT_EQ(Button(C::OpenLogCheck)->text(), "本ソフト終了後、ログテキストを開く");
    EXPECT_EQ(Button(C::FixedTraceCheck)->text(), "定確度（CPM換算値）");
    EXPECT_TRUE(Edit(C::LogNameField)->isReadOnly());
    EXPECT_FALSE(Edit(C::ThresholdEdit)->isReadOnly());
    const QStringList groups = [&] {
        QStringList titles;
        for (auto* g : d.tabs()->widget(5)->findChildren<QGroupBox*>()) titles << g->title();
        return titles;
    }();
    EXPECT_TRUE(groups.contains("測定値表示設定 （測定を開始すると設定変更できません）"));
}

TEST_F(DialogTest, ListsHoldTheirEntries) {
    Open();
    EXPECT_EQ(Entries(Combo(C::ZoomCombo)), (QStringList{"0.5", "1", "2", "3", "4", "5", "10"}));
    // These are the entries for the pulse shape, which is the one set after start-up. With the
    // tone shape the same combo holds 9.
    EXPECT_EQ(Entries(Combo(C::DeadTimeCombo)).size(), 11);
    EXPECT_EQ(Entries(Combo(C::DeadTimeCombo)).last(), "1.0");
    EXPECT_EQ(Entries(Combo(C::TriggerDelayCombo)).size(), 11);
    EXPECT_EQ(Entries(Combo(C::DialogTargetCombo)),
              (QStringList{"10", "20", "50", "100", "200", "500", "1000"}));
    EXPECT_EQ(Entries(Combo(C::CpmScaleCombo)), (QStringList{"20", "100", "200", "1000"}));
    EXPECT_EQ(Entries(Combo(C::DoseScaleCombo)), (QStringList{"0.20", "1.00", "2.00", "10.0"}));
    EXPECT_EQ(Entries(Combo(C::DeviceCombo)), (QStringList{"Line In (USB Audio)", "USB Mic 2"}));
    EXPECT_FALSE(Combo(C::ZoomCombo)->isEditable());
}

TEST_F(DialogTest, LayoutIsInDialogUnitsOfTheMappedFont) {
    SettingsDialog& d = Open();
    EXPECT_EQ(MappedFontFamily("ＭＳ Ｐゴシック"), "IPAPGothic");
    EXPECT_EQ(d.font().family(), "IPAPGothic");
    EXPECT_EQ(d.font().pointSize(), 9);
    // Expected positions are given in dialog units and scaled by the measured size of the font, so
    // the test does not depend on how many pixels a character takes on this machine. Both base
    // sizes are asserted first because a zero would shrink the expected rectangles to nothing.
    const DialogBaseUnits base = BaseUnitsOf(d.font());
    ASSERT_GT(base.width, 0);
    ASSERT_GT(base.height, 0);
    EXPECT_EQ(d.size(), ToPixels({0, 0, 233, 183}, base).size());
    EXPECT_EQ(d.button(1)->geometry(), ToPixels({176, 162, 50, 14}, base));
    EXPECT_EQ(d.control(C::ThresholdEdit)->geometry(), ToPixels({89, 22, 34, 13}, base));
    const QRect combo = d.control(C::DeviceCombo)->geometry();
    const QRect full = ToPixels({23, 25, 139, 66}, base);
    // Corner and width must match the template exactly; the height may not, since 66 units is the
    // height with the list open.
    EXPECT_EQ(combo.topLeft(), full.topLeft());
    EXPECT_EQ(combo.width(), full.width());
    EXPECT_LT(combo.height(), full.height());  // the closed list, not the opened one
}

TEST_F(DialogTest, GroupBoxesLieBeneathTheControlsTheyFrame) {
    SettingsDialog& d = Open();
    QWidget* page = d.tabs()->widget(0);
    const QObjectList children = page->children();
    // Qt keeps children in stacking order, with later ones on top. A group box above a control
    // would receive the mouse clicks meant for it.
    const auto indexOf = [&](QObject* o) { return children.indexOf(o); };
    for (auto* g : page->findChildren<QGroupBox*>())
        EXPECT_LT(indexOf(g), indexOf(d.control(C::DeviceCombo)));  // earlier = lower
}

TEST_F(DialogTest, OnlyTheDeviceListIsDisabledWhileMeasuring) {
    for (bool measuring : {false, true}) {
        // Set before Open, so the dialog is built in the state under test. Each turn gets a new
        // dialog, and the reference from the turn before is no longer valid.
        meter.state.measuring = measuring;
        SettingsDialog& d = Open();
        for (QWidget* w : d.findChildren<QWidget*>()) {
            if (w == d.control(C::DeviceCombo)) {
                EXPECT_EQ(w->isEnabled(), !measuring);
            } else if (w->property("controlId").isValid()) {
                EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
            }
        }
    }
}

TEST_F(DialogTest, WithoutDevicesTheListSaysSoAndSelectsNothing) {
    host.names.clear();
    Open();
    EXPECT_EQ(Entries(Combo(C::DeviceCombo)), QStringList{"入力デバイスが見つかりません"});
    // A combo selects its first item by itself when one is added to an empty list, so the dialog
    // has to clear the selection. Otherwise the message would count as device 0.
    EXPECT_EQ(Combo(C::DeviceCombo)->currentIndex(), -1);
}

TEST_F(DialogTest, EveryTextLiesClearOfItsNeighboursAndInsideItsFrame) {
    SettingsDialog& d = Open();
    // The check does not go down into nested widgets, so every page is passed in separately. The
    // call after the loop covers the dialog's own level, where the buttons and the tab control
    // lie.
    for (int i = 0; i < d.tabs()->count(); ++i) ExpectTextsInTheClear(d.tabs()->widget(i));
    ExpectTextsInTheClear(&d);
}

}  // namespace
}  // namespace vx::test
