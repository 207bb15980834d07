// tesselo-cli export IMAGES (--png-dir DIR | --npy FILE) [--labels L] [selection].
#include "cli/Cli.h"
#include "cli/SelectionOptions.h"
#include "imageio/QtPictureCodec.h"
#include "jobs/Npy.h"
#include "jobs/PngExport.h"

namespace tesselo::cli {

int runExport(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set, plain, .gz or .xz.");
    const QCommandLineOption pngDir("png-dir",
                                    "One PNG per image, DIR/<label>/<index>.png with labels or "
                                    "DIR/<index>.png without, and DIR/manifest.csv.",
                                    "DIR");
    const QCommandLineOption npy(
        "npy", "A NumPy .npy file of unsigned bytes, (N, H, W) or (N, C, H, W).", "FILE");
    const QCommandLineOption labels("labels", "The set's 0x801 label file.", "LABELS");
    const QCommandLineOption force("force", "Replaces an existing output.");
    const SelectionOptions selection(false);
    for (const auto* o : {&pngDir, &npy, &labels, &force}) parser.addOption(*o);
    selection.addTo(parser);
    if (const auto done = parseCommand(parser, "export",
                                       "Exports a set as PNG pictures or a NumPy array, streamed.",
                                       arguments, 1, 1))
        return *done;
    if (parser.isSet(pngDir) == parser.isSet(npy))
        return usageError("export", "give exactly one of --png-dir and --npy");
    const std::string images = path(parser.positionalArguments().front());
    std::optional<std::string> labelFile;
    if (parser.isSet(labels)) labelFile = path(parser.value(labels));
    if (parser.isSet(npy)) {
        NpyJob job{images, path(parser.value(npy)), labelFile, selection.read(parser),
                   parser.isSet(force)};
        return report(exportNpy(job));
    }
    PngExportJob job{images, path(parser.value(pngDir)), labelFile, selection.read(parser),
                     parser.isSet(force)};
    return report(exportPngFolder(job, QtPictureCodec{}));
}

}  // namespace tesselo::cli
