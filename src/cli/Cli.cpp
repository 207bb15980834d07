// The shared parts of the commands: exit codes, parsing, printing.
#include "cli/Cli.h"

#include "basics/Text.h"
#include "cli/Arguments.h"
#include "sets/HeldImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tesselo::cli {

int exitCode(Outcome outcome) {
    switch (outcome) {
        case Outcome::Done:
            return kDone;
        case Outcome::Problems:
            return kProblems;
        case Outcome::Usage:
            return kUsage;
        case Outcome::Unreadable:
            return kUnreadable;
        case Outcome::Unwritable:
            return kUnwritable;
    }
    return kUnwritable;  // not reached: every outcome is listed above
}

QString exitCodeHelp() {
    return "Exit codes:\n"
           "  0  done, or the input is sound\n"
           "  1  problems found (check), inputs that do not match, or no image chosen\n"
           "  2  usage error, or an output that is an input or named twice\n"
           "  3  an input cannot be read (missing, unreadable, corrupt compressed stream)\n"
           "  4  the output cannot be written (an existing file is never left half-written)";
}

std::optional<int> parseCommand(QCommandLineParser& parser, const QString& command,
                                const QString& description, const QStringList& arguments,
                                int minPositional, int maxPositional) {
    parser.setApplicationDescription(description + "\n\n" + exitCodeHelp());
    const QCommandLineOption help({"h", "help"}, "Shows this help.");
    parser.addOption(help);
    if (!parser.parse(QStringList{"tesselo-cli"} + arguments)) {
        printError("tesselo-cli " + command.toStdString() + ": " +
                   parser.errorText().toStdString() + "\nSee: tesselo-cli " +
                   command.toStdString() + " --help");
        return kUsage;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace("tesselo-cli [options]", "tesselo-cli " + command + " [options]");
        printOut(text.toStdString());
        return kDone;
    }
    const auto count = parser.positionalArguments().size();
    if (count < minPositional || (maxPositional >= 0 && count > maxPositional)) {
        printError("tesselo-cli " + command.toStdString() + ": " +
                   (count < minPositional ? "too few arguments" : "too many arguments") +
                   "\nSee: tesselo-cli " + command.toStdString() + " --help");
        return kUsage;
    }
    return std::nullopt;
}

QString forceHelp(const QString& outputs) {
    return "Replaces an existing " + outputs +
           " (files only). An output is never one of the inputs, with or without --force.";
}

QCommandLineOption transposeOption() {
    return {"transpose",
            "Turns each image so that its rows become columns, as EMNIST's files need."};
}

QCommandLineOption quietOption() {
    return {"quiet", "No progress line on a terminal."};
}

std::optional<int> readNames(const QCommandLineParser& parser, const QCommandLineOption& option,
                             ClassNames& names) {
    if (!parser.isSet(option)) return std::nullopt;
    const std::string source = path(parser.value(option));
    if (const auto note = shadowedFile(source)) printError("tesselo-cli: " + *note);
    if (Result r = readClassNames(source, names); !r.ok()) return report(r);
    return std::nullopt;
}

std::optional<std::uint64_t> searchBlockBytes() {
    const char* setting = std::getenv("TESSELO_SEARCH_BLOCK_BYTES");
    if (!setting) return kSearchBlockBytes;
    const auto bytes = wholeNumber<std::uint64_t>(setting);
    if (!bytes || *bytes == 0) return std::nullopt;
    return std::min(*bytes, kSearchBlockBytes);
}

int usageError(const char* command, const std::string& what) {
    printError(std::string("tesselo-cli ") + command + ": " + what + "\nSee: tesselo-cli " +
               command + " --help");
    return kUsage;
}

int report(const Result& result) {
    if (!result.message.empty()) {
        if (result.outcome == Outcome::Done)
            printOut(result.message);
        else
            printError("tesselo-cli: " + result.message);
    }
    return exitCode(result.outcome);
}

std::optional<FileFacts> inspected(const std::string& file, int& exit) {
    std::string error;
    auto facts = inspectFile(file, error);
    if (!facts) {
        exit = report(unreadable(file, error));
        return std::nullopt;
    }
    if (!facts->warning.empty())
        printError("tesselo-cli: warning: " + file + ": " + facts->warning);
    return facts;
}

void printOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.ends_with('\n')) std::fputc('\n', stdout);
}

void printError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (!text.ends_with('\n')) std::fputc('\n', stderr);
}

std::string path(const QString& argument) {
    return encodeArgument(argument);
}

}  // namespace tesselo::cli
