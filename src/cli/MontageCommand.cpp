// tesselo-cli montage IMAGES -o OUT.png [--cols N] [--scale S] [--first K] [--count N]
// [--invert] [--rgb] [--labels LABELS]: a contact sheet drawn by the viewer's renderer.
#include "canvas/BitmapCanvas.h"
#include "cli/Cli.h"
#include "options/ProgressLine.h"
#include "sheets/MontageFile.h"

#include <climits>

namespace tesselo::cli {
namespace {

// Turns the montage command line into a MontageFileJob and has it drawn and written as a PNG.
// Setup binds the parser's options to the fields of MontageOptions, so the run function can rely
// on them only after parsing. The run function then checks what the parser does not, copies the
// values into the job and its inner sheet, and prints a summary once the file is written. The
// first problem met ends the run with its exit code.
struct MontageOptions {
    std::string images;
    std::optional<std::string> out;
    int columns = 30;
    int scale = 1;
    std::uint32_t first = 0;
    std::uint32_t count = 0;  // not given: all that fit
    bool invert = false;
    bool rgb = false;
    std::optional<std::string> labels;
    std::optional<std::string> names;
    std::optional<std::string> caption;
    bool force = false;
    bool transpose = false;
    bool quiet = false;
};

void setupMontage(CLI::App& app, MontageOptions& o) {
    addArgument(app, "IMAGES", o.images, "The image set, plain, .gz or .xz.");
    addValue(app, "-o,--output", o.out, "OUT.png", "The PNG to write.");
    addNumber(app, "--cols", o.columns, 1, 8192, "N", "Columns, 1 to 8192 (default 30).");
    addScale(app, o.scale, "Scale 1 to 6 (default 1).");
    addNumber(app, "--first", o.first, 0u, std::uint32_t{INT_MAX}, "K",
              "The first image (default 0).");
    addCount(app, o.count, "How many images (default: all that fit in 8192 x 8192).",
             std::uint32_t{INT_MAX});
    addFlag(app, "--invert", o.invert, "Inverted, as \"Invert colors\".");
    addFlag(app, "--rgb", o.rgb, "Three planes combined, as \"RGB combine\".");
    addLabels(app, o.labels);
    addForce(app, o.force, "OUT.png");
    addTranspose(app, o.transpose);
    addQuiet(app, o.quiet);
    addNames(app, o.names,
             "With --labels, a name stands under its cell where it fits the cell's width at "
             "that scale; where it does not, the label's number stays beside the image.");
    addValue(app, "--caption", o.caption, "TEXT", "A line of text at the top of the sheet.");
}

int runMontage(MontageOptions& o) {
    // The output is declared as an optional value, so a missing -o gets through parsing and has to
    // be caught here, before *o.out is read below.
    if (!o.out) return usageError("montage", "-o OUT.png is required");
    MontageFileJob job{.out = *o.out, .namesFile = o.names, .force = o.force};
    // A reference into the job, not a copy: what is set on sheet below is what writeMontage
    // receives through job.
    MontageJob& sheet = job.sheet;
    sheet.images = o.images;
    sheet.labels = o.labels;
    sheet.first = o.first;
    // 0 stands for "not given", so sheet.count is then left as MontageJob sets it. Copying the 0
    // would ask for a sheet of no images.
    if (o.count != 0) sheet.count = o.count;
    sheet.columns = o.columns;
    sheet.transpose = o.transpose;
    // Checked before readNames, so this usage error is reported without the names source being
    // read.
    if (o.names && !sheet.labels) return usageError("montage", "--names needs --labels");
    if (Result<std::optional<ClassNames>> read = readNames(o.names); read.ok())
        sheet.names = std::move(*read);
    else
        return report(read.error());
    sheet.caption = o.caption;
    sheet.options = {.scale = o.scale, .rgbCombine = o.rgb, .invert = o.invert};
    // sheet.progress is the link between the two sides: the progress line is handed the same
    // object that writeMontage reaches through job, which the lambda captures by reference.
    const Result<Montage> montage = withProgressLine(
        "montage", "images", o.quiet, sheet.progress,
        [&] { return writeMontage(job, bitmapCanvas, pngEncoder("\"" + job.out + "\"")); });
    if (!montage.ok()) return report(montage.error());
    printOut(montageSummary(job, *montage));
    return kDone;
}

}  // namespace

Command montageCommand() {
    return commandOf<MontageOptions>(
        "montage", "a contact sheet PNG, each cell as the viewer's grid draws it",
        "Draws a contact sheet: each cell as the viewer's grid shows it, with the grid's lines "
        "between the cells; with --labels, each image's label, as the grid draws it.",
        setupMontage, runMontage);
}

}  // namespace tesselo::cli
