// tesselo-cli export IMAGES (--png-dir DIR | --npy FILE) [--labels L] [selection].
#include "cli/Cli.h"
#include "cli/SelectionOptions.h"
#include "export/Export.h"
#include "imageio/QtPictureCodec.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

int runExport(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set, plain, .gz or .xz.");
    const QCommandLineOption pngDir("png-dir",
                                    "One PNG per image, DIR/<label>/<index>.png with labels or "
                                    "DIR/<index>.png without, and DIR/manifest.csv.",
                                    "DIR");
    const QCommandLineOption npy(
        "npy",
        "A NumPy .npy file of unsigned bytes, (N, H, W) or (N, C, H, W); with --labels, the "
        "labels too, as FILE with -labels before .npy.",
        "FILE");
    const QCommandLineOption npz("npz",
                                 "One NumPy .npz holding images.npy, with --labels "
                                 "labels.npy, and with --names names.npy (a string a label); "
                                 "made in memory (at most 2 GB of images).",
                                 "FILE");
    const QCommandLineOption labels("labels", "The set's 0x801 label file.", "LABELS");
    const QCommandLineOption force(
        "force",
        "Replaces an earlier output of export: a .npy file, or a folder that holds exactly an "
        "export (a manifest.csv with export's own header and columns, and the pictures and "
        "class folders it lists). Anything else is refused, naming the file in the way; nothing "
        "the command did not write is removed.");
    const QCommandLineOption namesOption(
        "names",
        "Class names (a text file, an EMNIST mapping, or the built-in digits or fashion-mnist; "
        "./digits names a file): --png-dir "
        "names the class folders by them and the manifest gains a name column; --class takes "
        "them. Names whose folders would be one (\"a/b\" and \"a_b\"), or \"manifest.csv\", are "
        "refused. --npz stores them as names.npy.",
        "SOURCE");
    parser.addOption(namesOption);
    const QCommandLineOption transpose = transposeOption();
    parser.addOption(transpose);
    const QCommandLineOption quiet = quietOption();
    parser.addOption(quiet);
    const SelectionOptions selection;
    for (const auto* o : {&pngDir, &npy, &npz, &labels, &force}) parser.addOption(*o);
    selection.addTo(parser);
    if (const auto done = parseCommand(parser, "export",
                                       "Exports a set as PNG pictures or a NumPy array, "
                                       "streamed: the images in ascending order, or in the "
                                       "order --indices lists them.",
                                       arguments, 1, 1))
        return *done;
    if (int{parser.isSet(pngDir)} + parser.isSet(npy) + parser.isSet(npz) != 1)
        return usageError("export", "give exactly one of --png-dir, --npy and --npz");
    ClassNames names;
    if (const auto failed = readNames(parser, namesOption, names)) return *failed;
    std::string error;
    const auto chosen = selection.read(parser, error, parser.isSet(namesOption) ? &names : nullptr);
    if (!chosen) return usageError("export", error);
    if (chosen->classes && !parser.isSet(labels))
        return usageError("export", "--class needs --labels");
    ExportJob job{.images = path(parser.positionalArguments().front()),
                  .out = path(parser.value(parser.isSet(npy)   ? npy
                                           : parser.isSet(npz) ? npz
                                                               : pngDir)),
                  .selection = *chosen,
                  .force = parser.isSet(force)};
    if (parser.isSet(labels)) job.labels = path(parser.value(labels));
    if (parser.isSet(namesOption)) {
        job.names = path(parser.value(namesOption));
        job.namesRead = names;
    }
    job.transpose = parser.isSet(transpose);
    ProgressLine line("export", "images", parser.isSet(quiet));
    job.progress = [&line](std::uint64_t done, std::uint64_t total) { line(done, total); };
    const Result result = parser.isSet(npy)   ? exportNpy(job)
                          : parser.isSet(npz) ? exportNpz(job)
                                              : exportPngFolder(job, QtPictureCodec{});
    line.finish();
    return report(result);
}

}  // namespace tesselo::cli
