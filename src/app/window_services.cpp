#include "app/window_services.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QUrl>

namespace vx {

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtMessagePresenter::Show(QWidget* owner, std::string_view text, std::string_view caption,
                              MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), Utf8(caption.empty() ? kDefaultMessageCaption : caption),
                    Utf8(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ExecDialogRunner::Run(QDialog& dialog) {
    dialog.exec();
}

void DesktopFileViewer::Open(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace vx
