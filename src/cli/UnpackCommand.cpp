// tesselo-cli unpack IN [-o OUT] [--force]: a .gz, .xz or plain file into an .idx file.
#include "cli/Cli.h"
#include "jobs/Unpack.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

int runUnpack(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IN", "A .gz, .xz or plain IDX file, under any name.");
    const QCommandLineOption output({"o", "output"},
                                    "The file to write; IN without .gz or .xz, with .idx "
                                    "appended unless it ends so, beside IN.",
                                    "OUT");
    const QCommandLineOption force(
        "force", forceHelp("OUT") + " Also unpacks a content that is not an IDX file.");
    const QCommandLineOption transpose = transposeOption();
    parser.addOption(output);
    parser.addOption(transpose);
    const QCommandLineOption quiet = quietOption();
    parser.addOption(quiet);
    parser.addOption(force);
    if (const auto done =
            parseCommand(parser, "unpack",
                         "Unpacks a file into an IDX file, streamed, written whole or not at all.",
                         arguments, 1, 1))
        return *done;
    const std::string in = path(parser.positionalArguments().front());
    const std::string out = parser.isSet(output) ? path(parser.value(output)) : unpackedName(in);
    ProgressLine line("unpack", "bytes", parser.isSet(quiet));
    Result result = unpack(in, out, parser.isSet(force), parser.isSet(transpose),
                           [&line](std::uint64_t done, std::uint64_t total) { line(done, total); });
    line.finish();
    if (result.outcome == Outcome::Problems) result.message += " (--force unpacks it all the same)";
    if (result.outcome == Outcome::Done) printOut(in + " -> " + out);
    return report(result);
}

}  // namespace tesselo::cli
