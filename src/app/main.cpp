// Program entry: the application, the main window and the event loop.
#include "app/StartupArguments.h"
#include "app/Unit1.h"
#include "platform/FirstPaint.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <string>
#include <vector>

namespace {

void showStartupError(const std::string& message) {
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          QString::fromStdString(message));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> params = tesselo::argumentsAsGiven(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tesselo");
    // Ties the window to its launcher and metadata, which carry the same id.
    QGuiApplication::setDesktopFileName(TESSELO_ID);
    QApplication::setWindowIcon(QIcon::fromTheme(TESSELO_ID, QIcon(":/icon.png")));
    try {
        tesselo::TForm1 Form1(params);
        Form1.FormCreate();
        Form1.show();
        // Set by the start-up benchmark: the program ends once the grid has painted.
        if (!qEnvironmentVariableIsEmpty("TESSELO_EXIT_AFTER_FIRST_PAINT"))
            tesselo::quitAfterFirstPaint(Form1.DrawGrid1->viewport());
        return QApplication::exec();
    } catch (const std::exception& error) {
        showStartupError(error.what());
    } catch (...) {
        showStartupError("");
    }
    return 1;  // the window could not be made: said above, and not a success
}
