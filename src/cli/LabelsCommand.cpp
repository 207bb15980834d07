// tesselo-cli labels IMAGES LABELS [--values CSV] [--force]: the statistic side file with
// which the viewer shows every image's label in its cell.
#include "cli/Cli.h"
#include "labelling/LabelsSideFile.h"
#include "labelling/SideFileRules.h"
#include "sets/FileFacts.h"
#include "sets/LabelsFile.h"

namespace tesselo::cli {

namespace {

// Writes the side file that puts labels, and optionally names and values, beside an image set.
// runLabels finds the side file's path, refuses a compressed set, counts the images, reads the
// class names and then calls writeLabelsSideFile with the finished job. The order matters, because
// the source opened for the compression check is handed on to the inspection, and the refusals
// come before anything is written.
struct LabelsOptions {
    std::string images;
    std::string labels;
    std::optional<std::string> values;
    std::optional<std::string> names;
    bool force = false;
};

void setupLabels(CLI::App& app, LabelsOptions& o) {
    addArgument(app, "IMAGES", o.images, "The image set whose side file is written.");
    addArgument(app, "LABELS", o.labels, "Its 0x801 label file, plain, .gz or .xz.");
    addNames(app, o.names,
             "Written after each label: the viewer lists them with a selected image's record. "
             "Names of more than 970 bytes are refused.");
    addValue(app, "--values", o.values, "CSV",
             "A CSV of one row per image, up to 20 numeric columns (an optional header row): "
             "each column becomes a value line.");
    addForce(app, o.force, "side file");
}

int runLabels(LabelsOptions& o) {
    LabelsJob job{.images = o.images,
                  .labels = o.labels,
                  .valuesCsv = o.values,
                  .names = o.names,
                  .force = o.force};
    // Comes first, so a set that can have no side file is refused before IMAGES is opened.
    const Result<std::string> sideFile = sideFileBeside(job.images);
    if (!sideFile.ok()) return report(sideFile.error());
    // IMAGES is opened once: told compressed from its first bytes, then inspected.
    OpenedSource opened = openSource(job.images);
    // Needs the opened source intact, so it must stay ahead of the inspection below, which moves
    // it away.
    if (Result<void> r = refuseCompressedSet(job.images, opened, *sideFile); !r.ok())
        return report(r);
    // The count is taken from the source already open rather than by opening IMAGES again; opened
    // must not be used after this.
    job.imageCount = countImages(job.images, inspectSource(std::move(opened), job.images));
    if (Result<std::optional<ClassNames>> names = readNames(o.names); names.ok())
        job.namesRead = std::move(*names);
    else
        return report(names.error());
    // Only the outcome and the message are kept, in a variable that can change so that the message
    // can be extended below.
    Result<void> result = writeLabelsSideFile(job).status();
    // The path is printed only on success. When the inputs have problems, the message gains a note
    // that no file was made, and report then gives the exit code in either case.
    if (result.outcome == Outcome::Done) printOut("wrote " + *sideFile);
    if (result.outcome == Outcome::Problems) result.message += "; nothing was written";
    return report(result);
}

}  // namespace

Command labelsCommand() {
    return commandOf<LabelsOptions>(
        "labels", "the side file that shows a label file's labels in the viewer",
        "Writes the statistic side file of IMAGES (its file name with the last three "
        "characters replaced by \"txt\", in its folder; a file name of 3 characters or fewer "
        "is refused, and so is a compressed IMAGES, whose side file the viewer would never "
        "read): with \"Try to load statistic\" checked, the viewer shows each image's label in "
        "its cell.",
        setupLabels, runLabels);
}

}  // namespace tesselo::cli
