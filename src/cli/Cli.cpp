// What the commands share: the exit codes and their help, usage errors, class names and a
// file's facts read and said, the search's block size, the sheets' encoder, and printing.
#include "cli/Cli.h"

#include "basics/Text.h"
#include "canvas/QtImage.h"
#include "imageio/Pictures.h"
#include "sets/HeldImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tesselo::cli {

// Gives the commands one way to end and to speak. Outcomes become exit codes here, results print
// their message on the stream that fits and return that code, and usage errors add a pointer to
// the command's help. Around this stand helpers that read class names, settings and file facts,
// and a store for the command line, which has to be filled before a command asks for it.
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

std::string exitCodeHelp() {
    return "Exit codes:\n"
           "  0  done, or the input is sound\n"
           "  1  problems found (check), inputs that do not match, or no image chosen;\n"
           "     for the finders (dups, knn, odd, audit) only that something was found\n"
           "  2  usage error, an output that is an input or named twice, or what cannot be\n"
           "     done as asked (a finder's -k past the set, images of different sizes)\n"
           "  3  an input cannot be read (missing, unreadable, corrupt compressed stream)\n"
           "  4  the output cannot be written (an existing file is never left half-written)";
}

Result<std::optional<ClassNames>> readNames(const std::optional<std::string>& source) {
    if (!source) return std::optional<ClassNames>{};
    // The note is a remark on standard error; reading goes on after it.
    if (const auto note = shadowedFile(*source)) printError("tesselo-cli: " + *note);
    Result<ClassNames> names = readClassNames(*source);
    if (!names.ok()) return names.error();
    return std::optional<ClassNames>(std::move(*names));
}

// Three cases: unset gives the default, a value that is no whole number or is 0 gives nothing, and
// the rest is capped at the default. The setting can therefore make blocks smaller but not larger.
std::optional<std::uint64_t> searchBlockBytes() {
    const char* setting = std::getenv("TESSELO_SEARCH_BLOCK_BYTES");
    if (!setting) return kSearchBlockBytes;
    const auto bytes = wholeNumber<std::uint64_t>(setting);
    if (!bytes || *bytes == 0) return std::nullopt;
    return std::min(*bytes, kSearchBlockBytes);
}

Result<Kernel> searchKernel() {
    return kernelFromSetting(bestKernel());
}

int usageError(const char* command, const std::string& what) {
    printError(std::string("tesselo-cli ") + command + ": " + what + "\nSee: tesselo-cli " +
               command + " --help");
    return kUsage;
}

// Done goes to standard output and other outcomes to standard error. An empty message prints
// nothing, yet the code is still returned.
int report(const Result<void>& result) {
    if (!result.message.empty()) {
        if (result.outcome == Outcome::Done)
            printOut(result.message);
        else
            printError("tesselo-cli: " + result.message);
    }
    return exitCode(result.outcome);
}

int reportRefusal(Result<void> result) {
    return report(asRefusal(std::move(result)));
}

Result<FileFacts> inspect(const std::string& file) {
    Result<FileFacts> facts = inspectFile(file);
    // A warning does not turn the facts into a failure; the caller gets them as usual.
    if (facts.ok() && !facts->warning.empty())
        printError("tesselo-cli: warning: " + file + ": " + facts->warning);
    return facts;
}

PngEncoder pngEncoder(const std::string& subject) {
    // The subject is captured by copy because the encoder is called after this function has
    // returned, when a temporary passed in would be gone.
    return [subject](const Bitmap& sheet) -> Result<std::vector<std::uint8_t>> {
        Result<std::vector<std::uint8_t>> png = encodePng(wrapAsQImage(sheet));
        if (!png.ok())
            return {png.error().outcome, "cannot encode " + subject + ": " + png.error().message};
        return png;
    };
}

namespace {
// The list is made on first use, and both functions below reach the same one through this
// reference.
std::vector<std::string>& arguments() {
    static std::vector<std::string> given;
    return given;
}
}  // namespace

void rememberArguments(std::vector<std::string> given) {
    arguments() = std::move(given);
}

// Empty until rememberArguments has run. The reference shows the stored list itself, so a later
// call to that function changes what a holder sees.
const std::vector<std::string>& givenArguments() {
    return arguments();
}

void printOut(const std::string& text) {
    // Written by length, so a zero byte in a file name does not cut the text short. Text that
    // already ends in a newline gets no second one, and an empty text prints a blank line.
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.ends_with('\n')) std::fputc('\n', stdout);
}

void printError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (!text.ends_with('\n')) std::fputc('\n', stderr);
}

}  // namespace tesselo::cli
