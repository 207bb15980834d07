// tesselo-cli import SOURCE... -o OUT.idx [--labels-out LABELS.idx] [--byte-order big|little].
#include "cli/Cli.h"
#include "imageio/QtPictureCodec.h"
#include "import/Import.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

namespace {

// Checks the import options, copies them into an ImportJob and lets importPictures build the set,
// and the labels if asked, under a progress line. The output path and the byte order are checked
// first, then the class names are read, so a mistake in any of them ends the command before a
// picture is opened.
struct ImportOptions {
    std::vector<std::string> sources;
    std::optional<std::string> out;
    std::optional<std::string> labelsOut;
    std::string byteOrder = "big";
    bool force = false;
    bool ignoreManifest = false;
    std::optional<std::string> names;
    std::optional<std::string> namesOut;
    bool quiet = false;
};

void setupImport(CLI::App& app, ImportOptions& o) {
    addArguments(app, "SOURCE", o.sources, "Pictures (PNG or any format Qt reads) or folders.");
    addValue(app, "-o,--output", o.out, "OUT.idx", "The set to write.");
    addValue(app, "--labels-out", o.labelsOut, "LABELS.idx",
             "A 0x801 label file: each picture's label is its folder's name (0-255), or the "
             "manifest's.");
    addValue(app, "--byte-order", o.byteOrder, "ORDER", "big (the default, as MNIST) or little.");
    addForce(app, o.force, "OUT.idx and LABELS.idx");
    addFlag(app, "--ignore-manifest", o.ignoreManifest,
            "Reads a folder written by export as any folder: natural order, labels by folder.");
    addNames(app, o.names,
             "They number folders named by words. Without it, word-named folders are numbered "
             "in the byte order of their names.");
    addValue(app, "--names-out", o.namesOut, "FILE", "Writes the class names in label order.");
    addQuiet(app, o.quiet);
}

int runImport(ImportOptions& o) {
    // The output is held as an optional, so its absence is caught here, before it is read below.
    if (!o.out) return usageError("import", "-o OUT.idx is required");
    // The comparison is exact: \"Big\" or \"BE\" is refused. After it, anything other than \"big\"
    // can be taken as little.
    if (o.byteOrder != "big" && o.byteOrder != "little")
        return usageError("import", "--byte-order is big or little");
    ImportJob job;
    job.sources = o.sources;
    job.out = *o.out;
    job.labelsOut = o.labelsOut;
    // Big-endian output is the swapped case, the same pairing info uses when it prints a file's
    // byte order: the default \"big\" gives true, \"little\" gives false.
    job.swapBytes = o.byteOrder == "big";
    job.force = o.force;
    job.ignoreManifest = o.ignoreManifest;
    // The job keeps both the source as typed and, from the next step, the names read from it.
    job.names = o.names;
    if (Result<std::optional<ClassNames>> names = readNames(o.names); names.ok())
        job.namesRead = std::move(*names);
    else
        return report(names.error());
    job.namesOut = o.namesOut;
    // The progress hook belongs to the job, which the lambda captures by reference, so
    // importPictures reports through it.
    const Result<void> result = withProgressLine("import", "steps", o.quiet, job.progress, [&] {
        return importPictures(job, QtPictureCodec{});
    });
    return report(result);
}

}  // namespace

Command importCommand() {
    return commandOf<ImportOptions>(
        "import", "a set (and labels) from pictures or an exported folder",
        "Builds a set from pictures: grey pictures give 0x803, colour pictures 0x804 with 3 "
        "planes. A folder written by export is read in its manifest's order.",
        setupImport, runImport);
}

}  // namespace tesselo::cli
