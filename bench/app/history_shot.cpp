// Draws the History window offscreen over a data folder and saves it as a picture, to look at
// the list, the overlaid plots and the read-out.
//
//   history_shot DATA_FOLDER OUT.png [en|ja] [aligned]
#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/gui_font.h"
#include "app/history_window.h"
#include "app/plot_widget.h"
#include "settings/dialog/ui_text.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vx::InstallGuiLook();
    if (argc > 3 && std::string(argv[3]) == "en") vx::InstallEnglishTexts();
    vx::HistoryWindow window(argv[1]);
    window.WaitLoaded();
    std::vector<int> all;
    for (int i = 0; i < static_cast<int>(window.measurements().size()); ++i) all.push_back(i);
    window.SelectRows(all);
    if (argc > 4) window.SetAlignStarts(true);
    window.show();
    QCoreApplication::processEvents();
    window.plot().HoverAt(window.plot().plotArea().center().x());
    QCoreApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
