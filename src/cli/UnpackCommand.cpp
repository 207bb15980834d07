// tesselo-cli unpack IN [-o OUT] [--force]: a .gz, .xz or plain file into an .idx file.
#include "cli/Cli.h"
#include "copies/Unpack.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

namespace {

// Unpacks one file into an IDX file and reports where it went. The output name is either the one
// given or one derived from the input, and a single Progress object joins the unpacking to the
// progress line.
struct UnpackOptions {
    std::string in;
    std::optional<std::string> out;
    bool force = false;
    bool transpose = false;
    bool quiet = false;
};

void setupUnpack(CLI::App& app, UnpackOptions& o) {
    addArgument(app, "IN", o.in, "A .gz, .xz or plain IDX file, under any name.");
    addValue(app, "-o,--output", o.out, "OUT",
             "The file to write; IN without .gz or .xz, with .idx appended unless it ends so, "
             "beside IN.");
    addTranspose(app, o.transpose);
    addQuiet(app, o.quiet);
    addForce(app, o.force, "OUT", "Also unpacks a content that is not an IDX file.");
}

int runUnpack(UnpackOptions& o) {
    const std::string out = o.out ? *o.out : unpackedName(o.in);
    Progress progress;
    Result<void> result = withProgressLine("unpack", "bytes", o.quiet, progress, [&] {
        return unpack(o.in, out, o.force, o.transpose, progress);
    });
    // Only the outcome Problems gets the hint about --force; other failures keep their message as
    // it is. The text must be added before report prints it.
    if (result.outcome == Outcome::Problems) result.message += " (--force unpacks it all the same)";
    // Names the output path even when it was derived, which is how the user learns it.
    if (result.outcome == Outcome::Done) printOut(o.in + " -> " + out);
    return report(result);
}

}  // namespace

Command unpackCommand() {
    return commandOf<UnpackOptions>(
        "unpack", "a .gz, .xz or plain file into an .idx file",
        "Unpacks a file into an IDX file, streamed, written whole or not at all.", setupUnpack,
        runUnpack);
}

}  // namespace tesselo::cli
