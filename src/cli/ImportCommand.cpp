// tesselo-cli import SOURCE... -o OUT.idx [--labels-out LABELS.idx] [--byte-order big|little].
#include "cli/Cli.h"
#include "imageio/QtPictureCodec.h"
#include "import/Import.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

int runImport(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("SOURCE", "Pictures (PNG or any format Qt reads) or folders.",
                                 "SOURCE...");
    const QCommandLineOption out({"o", "output"}, "The set to write.", "OUT.idx");
    const QCommandLineOption labelsOut("labels-out",
                                       "A 0x801 label file: each picture's label is its folder's "
                                       "name (0-255), or the manifest's.",
                                       "LABELS.idx");
    const QCommandLineOption order("byte-order", "big (the default, as MNIST) or little.", "ORDER",
                                   "big");
    const QCommandLineOption force("force", forceHelp("OUT.idx and LABELS.idx"));
    const QCommandLineOption ignoreManifest(
        "ignore-manifest",
        "Reads a folder written by export as any folder: natural order, labels by folder.");
    const QCommandLineOption names(
        "names",
        "Class names that number folders named by words: a text file (line k names class k), "
        "an EMNIST mapping file, or the built-in digits or fashion-mnist (./digits names a "
        "file). Without it, word-named folders "
        "are numbered in the byte order of their names.",
        "SOURCE");
    const QCommandLineOption namesOut("names-out", "Writes the class names in label order.",
                                      "FILE");
    const QCommandLineOption quiet = quietOption();
    for (const auto* o :
         {&out, &labelsOut, &order, &force, &ignoreManifest, &names, &namesOut, &quiet})
        parser.addOption(*o);
    if (const auto done = parseCommand(parser, "import",
                                       "Builds a set from pictures: grey pictures give 0x803, "
                                       "colour pictures 0x804 with 3 planes. A folder written by "
                                       "export is read in its manifest's order.",
                                       arguments, 1, -1))
        return *done;
    if (!parser.isSet(out)) return usageError("import", "-o OUT.idx is required");
    const QString byteOrder = parser.value(order);
    if (byteOrder != "big" && byteOrder != "little")
        return usageError("import", "--byte-order is big or little");
    ImportJob job;
    for (const QString& source : parser.positionalArguments()) job.sources.push_back(path(source));
    job.out = path(parser.value(out));
    if (parser.isSet(labelsOut)) job.labelsOut = path(parser.value(labelsOut));
    job.swapBytes = byteOrder == "big";
    job.force = parser.isSet(force);
    job.ignoreManifest = parser.isSet(ignoreManifest);
    ClassNames classNames;  // read first: a names problem is said before any work
    if (const auto failed = readNames(parser, names, classNames)) return *failed;
    if (parser.isSet(names)) {
        job.names = path(parser.value(names));
        job.namesRead = std::move(classNames);
    }
    if (parser.isSet(namesOut)) job.namesOut = path(parser.value(namesOut));
    ProgressLine line("import", "steps", parser.isSet(quiet));
    job.progress = [&line](std::uint64_t done, std::uint64_t total) { line(done, total); };
    const Result result = importPictures(job, QtPictureCodec{});
    line.finish();
    return report(result);
}

}  // namespace tesselo::cli
