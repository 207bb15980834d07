// What every command of tesselo-cli shares: the exit codes, the argument parser set up the
// same way for each, and printing a result.
#pragma once

#include "basics/Result.h"
#include "sets/ClassNames.h"
#include "sets/FileFacts.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace tesselo::cli {

enum Exit : int {
    kDone = 0,        // done, or sound
    kProblems = 1,    // problems found, or inputs that do not match
    kUsage = 2,       // the command line is wrong
    kUnreadable = 3,  // an input cannot be read
    kUnwritable = 4,  // the output cannot be written
};

int exitCode(Outcome outcome);

// The exit-code table, as every --help shows it.
QString exitCodeHelp();

// Parses a command's arguments (after the command's name). Nothing when the command should
// go on; otherwise the exit code: 0 after --help, 2 after a usage error, which is printed.
std::optional<int> parseCommand(QCommandLineParser& parser, const QString& command,
                                const QString& description, const QStringList& arguments,
                                int minPositional, int maxPositional);

// The help of --force: it replaces existing files at the named outputs, and nothing else.
QString forceHelp(const QString& outputs);

// Options several commands share, said the same way by each.
QCommandLineOption transposeOption();
QCommandLineOption quietOption();

// The class names that `option` names, into `names` (none when it is not given); the exit
// code when they cannot be read. Says so when a built-in list's name is also a file here.
std::optional<int> readNames(const QCommandLineParser& parser, const QCommandLineOption& option,
                             ClassNames& names);

// How many bytes of a search's second set are taken at a time: TESSELO_SEARCH_BLOCK_BYTES
// when set (a whole number from 1; past 64 MB, 64 MB), else 64 MB. Nothing when the setting
// is malformed.
std::optional<std::uint64_t> searchBlockBytes();

// Prints a usage error with the pointer to --help; gives 2.
int usageError(const char* command, const std::string& what);

// Prints a result's message (to standard error unless it is Done) and gives its exit code.
int report(const Result& result);

// The facts of a file, its warning printed; or nothing, the reason printed and `exit` set.
std::optional<FileFacts> inspected(const std::string& file, int& exit);

void printOut(const std::string& text);
void printError(const std::string& text);

// A path as the system gives it to a program: the bytes of the argument.
std::string path(const QString& argument);

// The commands, each from its own file.
int runInfo(const QStringList& arguments);
int runCheck(const QStringList& arguments);
int runUnpack(const QStringList& arguments);
int runLabels(const QStringList& arguments);
int runMontage(const QStringList& arguments);
int runExport(const QStringList& arguments);
int runImport(const QStringList& arguments);
int runSubset(const QStringList& arguments);
int runOpen(const QStringList& arguments);
int runDups(const QStringList& arguments);
int runKnn(const QStringList& arguments);
int runRelabel(const QStringList& arguments);

}  // namespace tesselo::cli
