// The settings dialog and the About box in English: every text translated and clear of its
// neighbours, the six tabs in one row; the program's own texts come back with English removed.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include "dialog_fixture.h"
#include "settings/dialog/about_box.h"
#include "settings/dialog/ui_text.h"
#include "text_clearance.h"

namespace vx::test {
namespace {

bool HasJapanese(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
}

QString ShownText(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return {};
}

class EnglishDialogTest : public DialogTest {
  protected:
    void SetUp() override { ASSERT_TRUE(InstallEnglishTexts()); }
    void TearDown() override { RemoveEnglishTexts(); }
};

TEST_F(EnglishDialogTest, EveryTextIsEnglishAndLiesClearOfItsNeighbours) {
    SettingsDialog& d = Open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Settings"));
    for (int i = 0; i < d.tabs()->count(); ++i) {
        EXPECT_FALSE(HasJapanese(d.tabs()->tabText(i))) << d.tabs()->tabText(i).toStdString();
        QWidget* page = d.tabs()->widget(i);
        for (QWidget* w : page->findChildren<QWidget*>())
            EXPECT_FALSE(HasJapanese(ShownText(w))) << ShownText(w).toStdString();
        ExpectTextsInTheClear(page);
    }
    ExpectTextsInTheClear(&d);
    // The six tabs stand in one row inside the tab control.
    EXPECT_LE(d.tabs()->tabBar()->sizeHint().width(), d.tabs()->width());
}

TEST_F(EnglishDialogTest, WithEnglishRemovedTheOwnTextsComeBack) {
    RemoveEnglishTexts();
    SettingsDialog& d = Open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Setting"));
    EXPECT_EQ(d.tabs()->tabText(0), QStringLiteral("入力条件"));
}

TEST_F(EnglishDialogTest, AboutBoxTextsFit) {
    AboutBox box(QIcon(), nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    ExpectTextsInTheClear(&box);
}

}  // namespace
}  // namespace vx::test
