// tesselo-cli: the command-line companion of the viewer, for the files people actually
// have. `tesselo-cli COMMAND [OPTIONS] ARGS`; `--help` on each command.
#include "cli/Cli.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using namespace tesselo::cli;

const std::vector<Command>& commands() {
    static const std::vector<Command> table{
        auditCommand(), checkCommand(),   dupsCommand(),   exportCommand(),  importCommand(),
        infoCommand(),  knnCommand(),     labelsCommand(), montageCommand(), oddCommand(),
        openCommand(),  relabelCommand(), subsetCommand(), unpackCommand(),
    };
    return table;
}

const Command* commandNamed(const std::string& name) {
    for (const Command& command : commands())
        if (command.name == name) return &command;
    return nullptr;
}

void printUsage(std::FILE* to) {
    std::string text =
        "Usage: tesselo-cli COMMAND [OPTIONS] ARGS\n"
        "       tesselo-cli COMMAND --help\n\nCommands:\n";
    for (const Command& command : commands())
        text += "  " + command.name + std::string(9 - command.name.size(), ' ') + command.summary +
                "\n";
    text +=
        "\nOptions:\n  -h, --help     Shows this help.\n  -v, --version  Shows the version.\n\n" +
        exitCodeHelp() + "\n";
    std::fputs(text.c_str(), to);
}

// Texts in a contact sheet need fonts, which need a GUI application; with no display it
// runs on Qt's offscreen platform.
std::unique_ptr<QCoreApplication> application(int& argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    const bool drawing = command == "montage" || command == "dups" || command == "knn" ||
                         command == "odd" || command == "audit";
    if (!drawing) return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Parses the command's arguments into its options and runs it. A parse error is a usage
// error (exit 2) in the program's words; --help prints the help (exit 0).
int run(const Command& command, const std::vector<std::string>& arguments) {
    rememberArguments(arguments);
    const auto app = parserFor(command);
    const auto runCommand = command.setup(*app);
    const ParseOutcome parsed = parseArguments(*app, arguments);
    if (parsed.help) {
        printOut(helpText(*app, command, exitCodeHelp()));
        return kDone;
    }
    if (!parsed.problem.empty()) return usageError(command.name.c_str(), parsed.problem);
    return runCommand();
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
    // Taken before Qt sees them (a GUI application takes options such as -platform for
    // itself), as the bytes given.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const auto app = application(argc, argv);
    QCoreApplication::setApplicationName("tesselo-cli");
    QCoreApplication::setApplicationVersion(TESSELO_VERSION);
    if (arguments.empty()) {
        printUsage(stderr);
        return kUsage;
    }
    const std::string& first = arguments.front();
    if (first == "-h" || first == "--help") {
        printUsage(stdout);
        return kDone;
    }
    if (first == "-v" || first == "--version") {
        printOut("tesselo-cli " TESSELO_VERSION);
        return kDone;
    }
    const Command* command = commandNamed(first);
    if (!command) {
        printError("tesselo-cli: unknown command \"" + first + "\"\nSee: tesselo-cli --help");
        return kUsage;
    }
    // The commands report what they meet as results; anything left over (memory running
    // out, a folder that changes under a listing) still ends in words and an exit code.
    try {
        return run(*command, {arguments.begin() + 1, arguments.end()});
    } catch (const std::bad_alloc&) {
        printError("tesselo-cli: not enough memory for " + first);
    } catch (const std::exception& error) {
        printError("tesselo-cli: " + std::string(error.what()));
    }
    return kUnreadable;
}
