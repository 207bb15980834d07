// Qt's own file dialogs and message boxes behind the window's dialog seam.
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace tesselo {
namespace {

std::optional<std::string> chosen(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

}  // namespace

Dialogs systemDialogs(QWidget* parent, const std::string& openFilter) {
    QPointer<QWidget> owner(parent);
    Dialogs d;
    d.openFile = [owner, filter = QString::fromStdString(openFilter)] {
        return chosen(QFileDialog::getOpenFileName(owner, QString(), QString(), filter));
    };
    d.saveFile = [owner] {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The name is used as typed and a file of that name is replaced without a question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::optional<std::string>();
        return chosen(dialog.selectedFiles().front());
    };
    d.messageBox = [owner](const std::string& text, const std::string& caption) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok, owner);
        box.exec();
    };
    d.showException = [owner](const std::string& message) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                        QString::fromStdString(message), QMessageBox::Ok, owner);
        box.exec();
    };
    return d;
}

}  // namespace tesselo
