// tesselo-cli export IMAGES (--png-dir DIR | --npy FILE) [--labels L] [selection].
#include "cli/Cli.h"
#include "cli/SelectionOptions.h"
#include "export/Export.h"
#include "imageio/QtPictureCodec.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

namespace {

// Turns the export options into one ExportJob and runs it through one of three writers: a PNG
// folder, a .npy file or a .npz file. runExport first makes sure that one destination was chosen,
// then reads the class names, then the selection, which may refer to those names, and only then
// starts the writer under a progress line. The choice of destination is made twice, once for the
// output path and once for the writer, and the two must test the options in the same order.
struct ExportOptions {
    std::string images;
    std::optional<std::string> pngDir;
    std::optional<std::string> npy;
    std::optional<std::string> npz;
    std::optional<std::string> labels;
    std::optional<std::string> names;
    SelectionOptions selection;
    bool force = false;
    bool transpose = false;
    bool quiet = false;
};

// The options are kept apart from the job, which runExport builds once it knows which destination
// was given; the selection registers its own options last.
void setupExport(CLI::App& app, ExportOptions& o) {
    addArgument(app, "IMAGES", o.images, "The image set, plain, .gz or .xz.");
    addNames(app, o.names,
             "--png-dir names the class folders by them and the manifest gains a name column, "
             "each name as given; "
             "--class takes them. Names whose folders would be one (\"a/b\" and \"a_b\"), or "
             "\"manifest.csv\", are refused. --npz stores them as names.npy.");
    addTranspose(app, o.transpose);
    addQuiet(app, o.quiet);
    addValue(app, "--png-dir", o.pngDir, "DIR",
             "One PNG per image, DIR/<label>/<index>.png with labels or DIR/<index>.png "
             "without, and DIR/manifest.csv.");
    addValue(app, "--npy", o.npy, "FILE",
             "A NumPy .npy file of unsigned bytes, (N, H, W) or (N, C, H, W); with --labels, "
             "the labels too, as FILE with -labels before .npy.");
    addValue(app, "--npz", o.npz, "FILE",
             "One NumPy .npz holding images.npy, with --labels labels.npy, and with --names "
             "names.npy (a string a label up to the largest, an unnamed class's number as its "
             "name); made in memory (at most 2 GB of images).");
    addLabels(app, o.labels);
    addForce(app, o.force,
             "earlier output of export: a .npy or .npz file, or a folder that holds exactly an "
             "export (a manifest.csv with export's own header and columns, and the pictures "
             "and class folders it lists); nothing the command did not write is removed");
    o.selection.setup(app);
}

int runExport(ExportOptions& o) {
    // Adds the three flags as integers: --npy with --npz makes 2 and no destination makes 0, and
    // both are refused. The code below relies on the sum being 1.
    if (int{o.pngDir.has_value()} + o.npy.has_value() + o.npz.has_value() != 1)
        return usageError("export", "give exactly one of --png-dir, --npy and --npz");
    // With exactly one destination set, the last branch can read pngDir without a test: neither
    // .npy nor .npz means the folder was given.
    ExportJob job{.images = o.images,
                  .out = o.npy   ? *o.npy
                         : o.npz ? *o.npz
                                 : *o.pngDir,
                  .labels = o.labels,
                  .force = o.force,
                  .names = o.names};
    // The names come before the selection because --class may be given by name; an unreadable
    // source therefore ends the command before the selection is looked at.
    if (Result<std::optional<ClassNames>> names = readNames(o.names); names.ok())
        job.namesRead = std::move(*names);
    else
        return report(names.error());
    // Points into the job's own copy, and is null without --names.
    const ClassNames* names = job.namesRead ? &*job.namesRead : nullptr;
    if (Result<Selection> chosen = o.selection.read(names); chosen.ok())
        job.selection = std::move(*chosen);
    else
        return usageError("export", chosen.error().message);
    // Whether classes were asked for is known only once the selection has been read, so this check
    // cannot join the one at the top.
    if (job.selection.classes && !o.labels) return usageError("export", "--class needs --labels");
    job.transpose = o.transpose;
    // The job is captured by reference, so the writer sees the progress hook set up on it here.
    const Result<void> result = withProgressLine("export", "images", o.quiet, job.progress, [&] {
        return o.npy   ? exportNpy(job)
               : o.npz ? exportNpz(job)
                       : exportPngFolder(job, QtPictureCodec{});
    });
    return report(result);
}

}  // namespace

Command exportCommand() {
    return commandOf<ExportOptions>(
        "export", "a folder of PNG pictures, or a NumPy .npy or .npz array",
        "Exports a set as PNG pictures or a NumPy array, streamed: the images in ascending "
        "order, or in the order --indices lists them.",
        setupExport, runExport);
}

}  // namespace tesselo::cli
