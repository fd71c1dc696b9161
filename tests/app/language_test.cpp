// The window in both languages: the program's own texts exactly with no translation, English for
// every Japanese text of the window, its menu, its dialogs and its messages, and every English
// text clear of the controls around it.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTranslator>
#include <set>

#include "../settings_ui/text_clearance.h"
#include "app/client_area.h"
#include "app/control_table.h"
#include "settings/dialog/dialog_template.h"
#include "settings/dialog/ui_text.h"
#include "settings/dialog_lists.h"
#include "support/signals.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

// A character of the Japanese scripts or of the full- and half-width forms.
bool HasJapanese(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
}

// Every text the tables give the window, the menu and the dialogs, and the messages the window
// itself shows.
std::vector<std::string> ProgramTexts() {
    std::vector<std::string> texts;
    for (const ControlDef& d : kControlTable)
        if (!d.text.empty()) texts.emplace_back(d.text);
    for (const MenuItemDef& m : kMenuTable) {
        texts.emplace_back(m.menu);
        texts.emplace_back(m.item);
    }
    std::vector<const DialogTemplate*> templates = {&SettingsMainTemplate(), &AboutBoxTemplate()};
    for (const DialogTemplate& page : SettingsPageTemplates()) templates.push_back(&page);
    for (const DialogTemplate* t : templates) {
        texts.emplace_back(t->caption);
        for (const TemplateControl& c : t->controls)
            if (c.text && *c.text) texts.emplace_back(c.text);
    }
    texts.emplace_back(kNoDeviceEntry);
    for (const char* message :
         {"ファイルが読めません", "データ保管用ファイルを準備できません", "設定を保存できません",
          "No input devices !", "Fail to open Wave In device."})
        texts.emplace_back(message);
    return texts;
}

TEST(EnglishTexts, EveryJapaneseTextHasAnEnglishOneWithoutJapanese) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/vextrion_en.qm")));
    int checked = 0;
    for (const std::string& text : ProgramTexts()) {
        const QString source = QString::fromStdString(text);
        if (!HasJapanese(source)) continue;
        ++checked;
        const QString translated = english.translate(kTextContext, text.c_str());
        EXPECT_FALSE(translated.isEmpty()) << "no English for \"" << text << "\"";
        EXPECT_FALSE(HasJapanese(translated)) << text << " -> " << translated.toStdString();
    }
    EXPECT_GE(checked, 40);
}

TEST(EnglishTexts, MessagesWithACodeOrADetailAreTranslatedInTheirParts) {
    ASSERT_TRUE(InstallEnglishTexts());
    EXPECT_EQ(UiMessage("データ保管用ファイルを準備できません (400)").toStdString(),
              "The log file cannot be created. (400)");
    EXPECT_EQ(UiMessage("設定を保存できません: disk full").toStdString(),
              "The settings cannot be saved: disk full");
    EXPECT_EQ(UiMessage("Input device 0: Line In").toStdString(), "Input device 0: Line In");
    RemoveEnglishTexts();
    EXPECT_EQ(UiMessage("データ保管用ファイルを準備できません (400)").toStdString(),
              "データ保管用ファイルを準備できません (400)");
}

class BothLanguages : public WindowTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            ASSERT_TRUE(InstallEnglishTexts());
        }
    }
    void TearDown() override { RemoveEnglishTexts(); }
};

TEST_P(BothLanguages, ControlsAndMenuShowTheLanguagesTexts) {
    const bool english = GetParam();
    ASSERT_EQ(StartUp(), StartupResult::Capturing);
    const MainControls& c = window->controls();
    for (size_t row = 0; row < kControlTable.size(); ++row) {
        const ControlDef& d = kControlTable[row];
        if (d.text.empty() || d.control == Control::TitleFrame ||
            d.control == Control::FactorEdit || d.control == Control::MinuteCountLine ||
            d.control == Control::IntervalLine || d.control == Control::FixedCountFrame)
            continue;  // written again at startup
        QWidget* w = c.rows[row];
        QString shown;
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            shown = g->title();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            shown = l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            shown = b->text();
        } else {
            continue;
        }
        const QString own = QString::fromUtf8(d.text.data(), static_cast<qsizetype>(d.text.size()));
        if (!english) {
            EXPECT_EQ(shown, own) << "row " << row + 1;
        } else {
            EXPECT_FALSE(HasJapanese(shown)) << "row " << row + 1 << ": " << shown.toStdString();
        }
    }
    QStringList menus;
    for (QAction* top : window->menuBar()->actions()) menus << top->text();
    EXPECT_EQ(menus.join(' '), english ? "File Settings Help" : "File Setting Help");
}

// The window's texts as drawn: a text reaches as far as its glyphs (a label wider than its text
// leaves the rest empty), and must stay inside its frames and off every other control's text
// and box.
void ExpectWindowTextsClear(QWidget* client, const std::string& where) {
    QList<QWidget*> controls;
    for (QObject* o : client->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) controls << w;
    auto extent = [](QWidget* w) {
        const int need = qobject_cast<QGroupBox*>(w) ? w->width() : TextNeed(w);
        return Core(w, need);
    };
    for (QWidget* w : controls) {
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LE(TextNeed(g), g->width()) << where << ": " << g->title().toStdString();
            continue;
        }
        if (!ShowsText(w)) continue;
        const QRect text = extent(w);
        const std::string name = where + ": " + w->objectName().toStdString();
        for (QWidget* other : controls) {
            if (other == w) continue;
            if (qobject_cast<QGroupBox*>(other)) {
                if (other->geometry().contains(w->pos())) {
                    EXPECT_LE(text.right(), other->geometry().right() - 2) << name;
                }
                continue;
            }
            const QRect covers = ShowsText(other) ? extent(other) : other->geometry();
            EXPECT_FALSE(text.intersects(covers))
                << name << " runs under " << other->objectName().toStdString();
        }
    }
}

TEST_P(BothLanguages, EveryTextLiesClearOfTheControlsAroundIt) {
    ASSERT_EQ(StartUp(), StartupResult::Capturing);
    ExpectWindowTextsClear(&window->client(), GetParam() ? "English" : "Japanese");
}

TEST_P(BothLanguages, TheStoredFilesKeepTheirJapaneseKeysAndRecords) {
    ASSERT_EQ(StartUp(), StartupResult::Capturing);
    Click(Control::StartButton);
    Click(Control::StopButton);
    const std::string log = LogBytes();
    // "GM管換算係数" and "定確度ｶｳﾝﾄ値" in CP932.
    EXPECT_NE(log.find("\x47\x4D\x8A\xC7\x8A\xB7\x8E\x5A\x8C\x57\x90\x94"), std::string::npos);
    EXPECT_NE(log.find("\x92\xE8\x8A\x6D\x93\x78\xB6\xB3\xDD\xC4"), std::string::npos);
    window->RunClosing();
    const std::string ini = ReadWholeFile(window->meter().names.settingsFilePath);
    EXPECT_NE(ini.find("[SETTING]"), std::string::npos);
    // "パルス形状=" in CP932.
    EXPECT_NE(ini.find("\x83\x70\x83\x8B\x83\x58\x8C\x60\x8F\xF3="), std::string::npos);
}

// A block with a click every `spacing` frames: far more than a GM tube gives.
CaptureBlock DenseClicks(size_t spacing) {
    const size_t frames = kBlockBytes / kBlockAlign + 1;
    SignalBuilder signal(frames);
    for (size_t at = 10; at + 2 < frames - 10; at += spacing) signal.Click(at, 2, 20000);
    return CutBlocks(signal.Bytes()).front();
}

// The lines of the panels, frame captions and history boxes that run past their control, as
// "control: line".
std::set<std::string> LinesOutside(MainWindow& window, bool english) {
    std::set<std::string> outside;
    const MainControls& c = window.controls();
    for (Control control :
         {Control::MinuteCountLine, Control::IntervalLine, Control::MinuteListPanel,
          Control::RunListPanel, Control::LogNameLine, Control::LogLabel, Control::TitleFrame,
          Control::FixedCountFrame, Control::GraphFrame, Control::MinuteHistoryBox,
          Control::RunHistoryBox}) {
        QWidget* w = c[control];
        QString text;
        int room = w->width() - 2;
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text = g->title();
            room = w->width() - 16;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            text = e->toPlainText();
            room = e->viewport()->width() - 2 * static_cast<int>(e->document()->documentMargin());
        }
        if (english) {
            EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
        }
        for (const QString& line : text.split('\n'))
            if (w->fontMetrics().horizontalAdvance(line) > room)
                outside.insert(w->objectName().toStdString() + ": " + line.toStdString());
    }
    return outside;
}

// Through a measurement of 1200 CPM (8 uSv/h, four-digit counts: a hot source for a GM tube)
// with a scale-over note, in both languages: every English text lies inside its control, but for
// lines that are the program's own formats, the same in Japanese, where they run past it too.
TEST_F(WindowTest, EnglishPanelTextsFitWhereverTheJapaneseDo) {
    auto run = [&](bool english) {
        if (english) {
            EXPECT_TRUE(InstallEnglishTexts());
        }
        EXPECT_EQ(StartUp(), StartupResult::Capturing);
        std::set<std::string> outside;
        auto look = [&] {
            const std::set<std::string> now = LinesOutside(*window, english);
            outside.insert(now.begin(), now.end());
        };
        // Ten counts a run at over 400 clicks a second: the block of ten runs is a scale over.
        window->meter().settings.fixedCountTarget = 10;
        Click(Control::StartButton);
        Feed(DenseClicks(24), 30);
        EXPECT_NE(Text(Control::RunListPanel).find("Scale over"), std::string::npos);
        look();
        window->meter().settings.fixedCountTarget = 100;
        Feed(ClickBlock(2), 600 * 5 + 10);
        look();
        Click(Control::ReStartButton);
        look();
        Feed(ClickBlock(2), 600 + 10);
        Click(Control::StopButton);
        look();
        window->RunClosing();
        window.reset();
        RemoveEnglishTexts();
        return outside;
    };
    const std::set<std::string> japanese = run(false);
    const std::set<std::string> english = run(true);
    for (const std::string& line : english)
        EXPECT_EQ(japanese.count(line), 1u) << "only the English runs past its control: " << line;
}

INSTANTIATE_TEST_SUITE_P(Window, BothLanguages, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "English" : "Japanese"; });

}  // namespace
}  // namespace vx::test
