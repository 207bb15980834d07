// What every command of tesselo-cli shares: the exit codes, the usage error, reading class
// names and a file's facts, and printing a result.
#pragma once

#include "basics/Result.h"
#include "measure/Kernels.h"
#include "options/CommandShape.h"
#include "options/SharedOptions.h"
#include "sets/ClassNames.h"
#include "sets/FileFacts.h"
#include "sheets/SheetFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
std::string exitCodeHelp();

// The class names that `source` names (none when it is not given), read once, before any
// work. Says so when a built-in list's name is also a file here.
Result<std::optional<ClassNames>> readNames(const std::optional<std::string>& source);

// How many bytes of a search's second set are taken at a time: TESSELO_SEARCH_BLOCK_BYTES
// when set (a whole number from 1; past 64 MB, 64 MB), else 64 MB. Nothing when the setting
// is malformed.
std::optional<std::uint64_t> searchBlockBytes();

// The kernel the searches measure with, chosen once for the command: the one TESSELO_KERNEL
// forces, else the fastest this processor runs. Usage in words for a name that is no kernel
// or one this processor cannot run.
Result<Kernel> searchKernel();

// Prints a usage error with the pointer to --help; gives 2.
int usageError(const char* command, const std::string& what);

// Prints a result's message (to standard error unless it is Done) and gives its exit code.
int report(const Result<void>& result);
// The same for a finder (dups, knn), whose 1 says only that something was found: whatever
// stops it from searching is a refusal, and a problem left in an input is one it cannot read.
int reportRefusal(Result<void> result);

// The facts of a file, its warning printed.
Result<FileFacts> inspect(const std::string& file);

// The PNG encoder the sheets are given, Qt's; a failure says "cannot encode SUBJECT: why".
PngEncoder pngEncoder(const std::string& subject);

// The arguments after the command's name, as given: the page of audit shows its command.
void rememberArguments(std::vector<std::string> arguments);
const std::vector<std::string>& givenArguments();

void printOut(const std::string& text);
void printError(const std::string& text);

// The commands, each from its own file.
Command infoCommand();
Command checkCommand();
Command unpackCommand();
Command labelsCommand();
Command montageCommand();
Command exportCommand();
Command importCommand();
Command subsetCommand();
Command openCommand();
Command dupsCommand();
Command knnCommand();
Command relabelCommand();
Command oddCommand();
Command auditCommand();

}  // namespace tesselo::cli
