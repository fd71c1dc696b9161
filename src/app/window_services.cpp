/*
 * Implements the window's message boxes, dialogs and file opening with Qt's own facilities. The
 * first two block their caller in a nested event loop, while opening a file only reports whether
 * the request was accepted.
 */
#include "app/window_services.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QUrl>

#include "settings/dialog/ui_text.h"

namespace vx {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
    }
    // Reached only by a value outside the enumerators.
    return QMessageBox::NoIcon;
}

}  // namespace

void QtMessagePresenter::Show(QWidget* owner, std::string_view text, std::string_view caption,
                              MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), UiMessage(caption.empty() ? kDefaultMessageCaption : caption),
                    UiMessage(text), QMessageBox::Ok, owner);
    // Qt would otherwise guess the format and could render text containing tags as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ExecDialogRunner::Run(QDialog& dialog) {
    dialog.exec();
}

bool DesktopFileViewer::Open(const std::string& path) {
    // fromLocalFile keeps characters such as '#' in the path instead of reading them as URL
    // syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace vx
