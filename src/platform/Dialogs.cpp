// Qt's own file dialogs and message boxes behind the window's dialog seam.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace tesselo {
namespace {

// An empty name counts as no choice, so callers have one case to test instead of two.
std::optional<std::string> chosen(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

// Runs a configured dialog; the chosen name, or nothing when cancelled.
std::optional<std::string> run(QFileDialog& dialog) {
    // exec() blocks until the dialog closes. The test for an empty list comes before front(),
    // which needs at least one name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return chosen(dialog.selectedFiles().front());
}

}  // namespace

void configureOpenDialog(QFileDialog& dialog, const QString& filter) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix("idx");
}

void configureSaveDialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With an empty suffix Qt adds nothing to a typed name, so "digits" stays "digits"; the open
    // dialog would make it "digits.idx".
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
}

Dialogs systemDialogs(QWidget* parent, const std::string& openFilter) {
    // The function objects can outlive the window. A QPointer turns null when its widget is
    // destroyed, so a later call opens a dialog without a parent instead of using a dangling
    // pointer.
    QPointer<QWidget> owner(parent);
    Dialogs d;
    d.openFile = [owner, filter = QString::fromStdString(openFilter)] {
        QFileDialog dialog(owner);
        configureOpenDialog(dialog, filter);
        return run(dialog);
    };
    d.saveFile = [owner] {
        QFileDialog dialog(owner);
        configureSaveDialog(dialog);
        return run(dialog);
    };
    d.messageBox = [owner](const std::string& text, const std::string& caption) {
        // QMessageBox takes the title before the text, the reverse of this function's own
        // parameters.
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
