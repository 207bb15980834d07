// tesselo-cli: the command-line companion of the viewer, for the files people actually
// have. `tesselo-cli COMMAND [OPTIONS] ARGS`; `--help` on each command.
#include "cli/Arguments.h"
#include "cli/Cli.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

namespace {

using namespace tesselo::cli;

struct Command {
    const char* summary;
    std::function<int(const QStringList&)> run;
};

const std::map<QString, Command>& commands() {
    static const std::map<QString, Command> table{
        {"info", {"what a file holds: compression, byte order, header, data, classes", runInfo}},
        {"check", {"whether a set (and its labels) is sound; every problem, one a line", runCheck}},
        {"unpack", {"a .gz, .xz or plain file into an .idx file", runUnpack}},
        {"labels", {"the side file that shows a label file's labels in the viewer", runLabels}},
        {"montage", {"a contact sheet PNG, each cell as the viewer's grid draws it", runMontage}},
        {"export", {"a folder of PNG pictures, or a NumPy .npy or .npz array", runExport}},
        {"import", {"a set (and labels) from pictures or an exported folder", runImport}},
        {"subset", {"the chosen images (and labels) as a new set", runSubset}},
        {"open", {"a set, .gz or .xz too, in the viewer with each cell's label", runOpen}},
        {"dups", {"identical and near images within a set or between two", runDups}},
        {"knn", {"exact nearest neighbours, the vote of their labels, label suspects", runKnn}},
        {"relabel", {"a label file with the labels a CSV lists changed", runRelabel}},
    };
    return table;
}

void printUsage(std::FILE* to) {
    std::string text =
        "Usage: tesselo-cli COMMAND [OPTIONS] ARGS\n"
        "       tesselo-cli COMMAND --help\n\nCommands:\n";
    for (const auto& [name, command] : commands())
        text +=
            "  " + name.toStdString() + std::string(9 - name.size(), ' ') + command.summary + "\n";
    text +=
        "\nOptions:\n  -h, --help     Shows this help.\n  -v, --version  Shows the version.\n\n" +
        exitCodeHelp().toStdString() + "\n";
    std::fputs(text.c_str(), to);
}

// Texts in a contact sheet need fonts, which need a GUI application; with no display it
// runs on Qt's offscreen platform.
std::unique_ptr<QCoreApplication> application(int& argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    const bool drawing = command == "montage" || command == "dups" || command == "knn";
    if (!drawing) return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

// The program speaks for itself on standard error; Qt's own notes about its environment
// (no XDG_RUNTIME_DIR in a container, say) would only puzzle a reader of the output.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tesselo-cli: %s\n", qPrintable(message));
}

int main(int argc, char** argv) {
    qInstallMessageHandler(quietQt);
    // A file-size limit then fails the write ("File too large", exit 4) and the temporary
    // is removed, where the signal would end the program and leave it behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // Taken before Qt sees them, as the bytes given.
    const QStringList arguments = argumentsOf(argc, argv);
    const auto app = application(argc, argv);
    QCoreApplication::setApplicationName("tesselo-cli");
    QCoreApplication::setApplicationVersion(TESSELO_VERSION);
    if (arguments.isEmpty()) {
        printUsage(stderr);
        return kUsage;
    }
    const QString first = arguments.front();
    if (first == "-h" || first == "--help") {
        printUsage(stdout);
        return kDone;
    }
    if (first == "-v" || first == "--version") {
        printOut("tesselo-cli " TESSELO_VERSION);
        return kDone;
    }
    const auto command = commands().find(first);
    if (command == commands().end()) {
        printError("tesselo-cli: unknown command \"" + first.toStdString() +
                   "\"\nSee: tesselo-cli --help");
        return kUsage;
    }
    // The commands report what they meet as results; anything left over (memory running
    // out, a folder that changes under a listing) still ends in words and an exit code.
    try {
        return command->second.run(arguments.mid(1));
    } catch (const std::bad_alloc&) {
        printError("tesselo-cli: not enough memory for " + first.toStdString());
    } catch (const std::exception& error) {
        printError("tesselo-cli: " + std::string(error.what()));
    }
    return kUnreadable;
}
