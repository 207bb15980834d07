// tesselo-cli open IMAGES [--labels LABELS] [--values CSV] [--no-labels] [--wait]
// tesselo-cli open --clear-cache
// A download shown in the viewer with every cell's label, in one step.
#include "cache/OpenInViewer.h"
#include "cli/Cli.h"
#include "launch/Viewer.h"

namespace tesselo::cli {

int runOpen(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set, plain, .gz or .xz, under any name.");
    const QCommandLineOption labels("labels",
                                    "Its 0x801 label file; by default the one beside IMAGES "
                                    "named with \"labels\" for \"images\" and \"idx1\" for "
                                    "\"idx3\", or, beside X.idx, X-labels.idx or "
                                    "X.labels.idx, plain, .gz or .xz; when none is found, the "
                                    "names tried are said.",
                                    "LABELS");
    const QCommandLineOption values("values", "A CSV of values per image, as labels --values.",
                                    "CSV");
    const QCommandLineOption noLabels("no-labels", "Shows the images without labels.");
    const QCommandLineOption wait(
        "wait", "Waits for the viewer and gives its exit code; 3 when it died of a signal.");
    const QCommandLineOption clearOption(
        "clear-cache",
        "Removes the cache of opened sets and says how much it freed. A cache folder that is a "
        "link is refused and left as it is.");
    const QCommandLineOption transpose = transposeOption();
    const QCommandLineOption names(
        "names",
        "Class names (a text file, an EMNIST mapping, or the built-in digits or fashion-mnist; "
        "./digits names a file), listed after "
        "the label of a selected image.",
        "SOURCE");
    for (const auto* o : {&labels, &values, &noLabels, &wait, &clearOption, &transpose, &names})
        parser.addOption(*o);
    if (const auto done = parseCommand(
            parser, "open",
            "Shows IMAGES in the viewer with each cell's label. Nothing is written beside your "
            "files: the set is unpacked (or linked) into a folder of the user's cache, under its "
            "own name with .idx for .gz or .xz, with its labels, and found there again while the "
            "source is unchanged.",
            arguments, 0, 1))
        return *done;
    if (parser.isSet(clearOption)) {
        if (!parser.positionalArguments().isEmpty())
            return usageError("open", "--clear-cache takes no IMAGES");
        return report(clearViewerCache(userCacheRoot()));
    }
    if (parser.positionalArguments().isEmpty()) return usageError("open", "IMAGES is required");
    if (parser.isSet(noLabels) && (parser.isSet(labels) || parser.isSet(values)))
        return usageError("open", "--no-labels goes with neither --labels nor --values");
    ViewerLaunch launch{
        .set = {.images = path(parser.positionalArguments().front()),
                .noLabels = parser.isSet(noLabels),
                .transpose = parser.isSet(transpose),
                .cacheRoot = userCacheRoot()},
        .wait = parser.isSet(wait),
        .note = [](const std::string& note) { printError("tesselo-cli: " + note); }};
    OpenJob& job = launch.set;
    if (parser.isSet(labels)) job.labels = path(parser.value(labels));
    if (parser.isSet(values)) job.values = path(parser.value(values));
    ClassNames classNames;  // read first: a names problem is said before any work
    if (const auto failed = readNames(parser, names, classNames)) return *failed;
    if (parser.isSet(names)) job.names = path(parser.value(names));
    if (Result r = findViewer(launch.viewer); !r.ok()) return report(r);
    if (job.values && !job.labels)
        if (const LabelsBeside beside = labelsBeside(job.images); !beside.found)
            return usageError("open", "--values needs labels: none were given or found (" +
                                          triedNames(beside.tried) + ")");
    int viewerExit = 0;
    if (Result r = openInViewer(launch, viewerExit); !r.ok()) return report(r);
    return viewerExit;
}

}  // namespace tesselo::cli
