// Program entry: the application, the main window and the event loop.
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <string>
#include <vector>

namespace {

// The arguments after the program name, as the system passed them.
std::vector<std::string> params() {
    std::vector<std::string> out;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        out.push_back(QFile::encodeName(arguments[i]).toStdString());
    return out;
}

void showStartupError(const std::string& message) {
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          QString::fromStdString(message));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tesselo");
    try {
        tesselo::TForm1 Form1(params());
        Form1.FormCreate();
        Form1.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        showStartupError(error.what());
    } catch (...) {
        showStartupError("");
    }
    return 0;
}
