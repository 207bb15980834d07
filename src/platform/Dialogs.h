// The one seam for everything modal: file dialogs, message boxes and the display of an
// error that escaped a handler. Tests put their own function objects in its place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

class QFileDialog;
class QString;
class QWidget;

namespace tesselo {

struct Dialogs {
    // The chosen file name, or nothing when the user cancels.
    std::function<std::optional<std::string>()> openFile;
    std::function<std::optional<std::string>()> saveFile;
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
    std::function<void(const std::string& message)> showException;
};

// Qt's file dialogs and message boxes, parented to the window. The open dialog lists only
// files matching `openFilter` ("IDX files (*.idx)"); the save dialog has no filter.
Dialogs systemDialogs(QWidget* parent, const std::string& openFilter);

// The open dialog: files matching `filter`, ".idx" added to a typed name without an
// extension, and a name that does not exist is accepted (the load reports it).
void configureOpenDialog(QFileDialog& dialog, const QString& filter);
// The save dialog: no filter, the name used as typed, a file replaced without a question.
void configureSaveDialog(QFileDialog& dialog);

// Runs a handler; an error that escapes it goes to `show` (its message, or "" for an error
// that carries none) and the program goes on.
template <class Show, class Fn>
void guardedWith(Show&& show, Fn&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        show(std::string(error.what()));
    } catch (...) {
        show(std::string());
    }
}

template <class Fn>
void guarded(const Dialogs& dialogs, Fn&& handler) {
    guardedWith(dialogs.showException, std::forward<Fn>(handler));
}

}  // namespace tesselo
