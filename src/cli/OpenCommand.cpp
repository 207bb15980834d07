// tesselo-cli open IMAGES [--labels LABELS] [--values CSV] [--no-labels] [--wait]
// tesselo-cli open --clear-cache
// A download shown in the viewer with every cell's label, in one step.
#include "cache/OpenInViewer.h"
#include "cli/Cli.h"
#include "launch/Viewer.h"

namespace tesselo::cli {
namespace {

// Shows an image set in the viewer, or clears the cache of sets opened before. These are two
// separate paths: clearing returns early, while opening gathers a ViewerLaunch, reads the names,
// finds the viewer, makes sure that values have labels to go with, and only then starts the
// viewer. Each step can end the run, so the launch comes last, when the earlier checks have
// passed.
struct OpenOptions {
    // Optional for the parser because --clear-cache is used without it; runOpen demands it on the
    // other path.
    std::optional<std::string> images;
    std::optional<std::string> labels;
    std::optional<std::string> values;
    std::optional<std::string> names;
    bool noLabels = false;
    bool wait = false;
    bool clearCache = false;
    bool transpose = false;
};

void setupOpen(CLI::App& app, OpenOptions& o) {
    addOptionalArgument(app, "IMAGES", o.images,
                        "The image set, plain, .gz or .xz, under any name.");
    addLabels(app, o.labels);
    addValue(app, "--values", o.values, "CSV", "A CSV of values per image, as labels --values.");
    addFlag(app, "--no-labels", o.noLabels, "Shows the images without labels.");
    addFlag(app, "--wait", o.wait,
            "Waits for the viewer and gives its exit code; 3 when it died of a signal.");
    addFlag(app, "--clear-cache", o.clearCache,
            "Removes the cache of opened sets and says how much it freed. A cache folder that "
            "is a link is refused and left as it is.");
    addTranspose(app, o.transpose);
    addNames(app, o.names, "They are listed after the label of a selected image.");
}

int runOpen(OpenOptions& o) {
    // Handled before the check for IMAGES, which would otherwise refuse a plain "open
    // --clear-cache".
    if (o.clearCache) {
        if (o.images) return usageError("open", "--clear-cache takes no IMAGES");
        return report(clearViewerCache(userCacheRoot()));
    }
    if (!o.images) return usageError("open", "IMAGES is required");
    // --values counts as a request for labels too, so either of the two contradicts --no-labels.
    if (o.noLabels && (o.labels || o.values))
        return usageError("open", "--no-labels goes with neither --labels nor --values");
    // The images are dereferenced here, which relies on the check for a missing IMAGES above. The
    // note callback lets the launch code pass on messages under the program's name without knowing
    // about the command line.
    ViewerLaunch launch{
        .set = {.images = *o.images,
                .labels = o.labels,
                .values = o.values,
                .noLabels = o.noLabels,
                .transpose = o.transpose,
                .cacheRoot = userCacheRoot()},
        .wait = o.wait,
        .note = [](const std::string& note) { printError("tesselo-cli: " + note); }};
    // An alias of the set inside launch: the names stored through job travel with launch into
    // openInViewer.
    OpenJob& job = launch.set;
    // Read first: a names problem is said before any work.
    Result<std::optional<ClassNames>> classNames = readNames(o.names);
    if (!classNames.ok()) return report(classNames.error());
    // The job gets both the source as it was given and the names already read from it.
    job.names = o.names;
    job.namesRead = std::move(*classNames);
    // Looked up before openInViewer is called, so a missing viewer is reported before the set is
    // opened.
    if (Result<std::string> viewer = findViewer(); viewer.ok())
        launch.viewer = std::move(*viewer);
    else
        return report(viewer.error());
    // The search beside IMAGES is needed only when values come without --labels. If it finds a
    // label file the run goes on with job.labels still unset; if not, the message lists the names
    // that were tried.
    if (job.values && !job.labels)
        if (const LabelsBeside beside = labelsBeside(job.images); !beside.found)
            return usageError("open", "--values needs labels: none were given or found (" +
                                          triedNames(beside.tried) + ")");
    const Result<int> viewerExit = openInViewer(launch);
    if (!viewerExit.ok()) return report(viewerExit.error());
    // The viewer's own result becomes the exit code of the command, so it is not mapped to kDone.
    return *viewerExit;
}

}  // namespace

Command openCommand() {
    return commandOf<OpenOptions>(
        "open", "a set, .gz or .xz too, in the viewer with each cell's label",
        "Shows IMAGES in the viewer with each cell's label. Nothing is written beside your "
        "files: the set is unpacked (or linked) into a folder of the user's cache, under its "
        "own name with .idx for .gz or .xz, with its labels, and found there again while the "
        "source is unchanged. Without --labels, the label file beside IMAGES is found by its "
        "name: \"labels\" for \"images\" and \"idx1\" for \"idx3\", or, beside X.idx, "
        "X-labels.idx or X.labels.idx, plain, .gz or .xz; when none is found, the names tried "
        "are said.",
        setupOpen, runOpen);
}

}  // namespace tesselo::cli
