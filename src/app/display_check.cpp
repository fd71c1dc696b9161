#include "app/display_check.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx {

namespace {

QtMessageHandler gPrevious = nullptr;
// What the platform plugin said about the display before it gave up, e.g. "could not connect
// to display :99".
std::string gDisplayNote;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::string category = context.category ? context.category : "";
    // The plugin's own complaints come before the fatal one; they are said in our line.
    if (category.rfind("qt.qpa", 0) == 0 && type != QtFatalMsg) {
        if (gDisplayNote.empty() && text.contains(QStringLiteral("display")))
            gDisplayNote = text.toStdString();
        return;
    }
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        const char* display = std::getenv("DISPLAY");
        const std::string why = !display || !*display  ? "DISPLAY is not set"
                                : gDisplayNote.empty() ? "DISPLAY=" + std::string(display)
                                                       : gDisplayNote;
        std::fprintf(stderr,
                     "vextrion: no display found (%s); to measure without a window, use "
                     "--headless\n",
                     why.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (gPrevious) gPrevious(type, context, text);
}

}  // namespace

NoDisplayGuard::NoDisplayGuard() {
    gPrevious = qInstallMessageHandler(OnQtMessage);
}

NoDisplayGuard::~NoDisplayGuard() {
    qInstallMessageHandler(gPrevious);
    gPrevious = nullptr;
}

}  // namespace vx
