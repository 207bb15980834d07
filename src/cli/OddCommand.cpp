// tesselo-cli odd IMAGES [--labels L] [--names SOURCE] [--csv FILE] [--drop-list LIST]
// [--montage OUT.png] [--count N] [--scale S] [--force] [--quiet]: the blank, faint,
// inverted, off-centre and outlying images of a set. Exit 0 when none is flagged, 1 when
// some are.
#include "canvas/BitmapCanvas.h"
#include "cli/Cli.h"
#include "odd/Odd.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {
namespace {

// Runs the search for odd images and turns its findings into an exit code. Most options are bound
// straight into the OddJob, so parsing fills the job itself and the run function adds only the
// names, the scale and the drawing functions. The class names are owned by OddOptions, while the
// job holds a plain pointer to them, so the options must outlive both the search and the summary.
struct OddOptions {
    OddJob job{};
    // Starts at 2, where the montage command starts at 1; the value reaches the job only through
    // job.options in runOdd.
    int scale = 2;
    std::optional<ClassNames> names{};
    bool quiet = false;
};

void setupOdd(CLI::App& app, OddOptions& o) {
    OddJob& job = o.job;
    addArgument(app, "IMAGES", job.images,
                "The image set, plain, .gz or .xz; every plane is measured.");
    addLabels(app, job.labels);
    addNames(app, job.namesFile, "Needs --labels: the summary and the montage name the classes.");
    addValue(app, "--csv", job.csv, "FILE",
             "One row per image and check that flags it: index,check,value (the measure, 3 "
             "decimals, rounded down), by index, then check.");
    addValue(app, "--drop-list", job.dropList, "LIST",
             "Every flagged image, one number a line, ascending, each once: subset --drop LIST "
             "leaves them out.");
    addMontage(app, job.montage,
               "The flagged images, each check's from a row of its own, each cell with its label "
               "(or class name), its number and its check.");
    addCount(app, job.count,
             "Images drawn of each check at most (default 10): the faintest, and the farthest "
             "off centre or from their class's average, first; blank and inverted ones by "
             "number.");
    addScale(app, o.scale);
    addForce(app, job.force, "FILE, LIST and OUT.png");
    addQuiet(app, o.quiet);
}

int runOdd(OddOptions& o) {
    OddJob& job = o.job;
    // Names have nothing to attach to without labels, so the pair is checked before the names
    // source is read.
    if (job.namesFile && !job.labels) return usageError("odd", "--names needs --labels");
    if (Result<std::optional<ClassNames>> names = readNames(job.namesFile); names.ok())
        o.names = std::move(*names);
    else
        return reportRefusal(names.error());
    // Points into o.names, so it is set only after the move above has filled it, and o.names must
    // not be reassigned while the job is in use. Null means that no names were given.
    job.names = o.names ? &*o.names : nullptr;
    job.options = {.scale = o.scale};
    // The canvas and the encoder are passed whether or not --montage was given; job.montage
    // carries that choice.
    const Result<OddFindings> findings =
        withProgressLine("odd", "images", o.quiet, job.progress,
                         [&] { return findOdd(job, bitmapCanvas, pngEncoder("the montage")); });
    // Has to come before the findings are dereferenced for the summary and the exit code.
    if (!findings.ok()) return reportRefusal(findings.error());
    printOut(oddSummary(job, *findings));
    // kProblems is an ordinary answer here: the search succeeded and flagged at least one image.
    // It is returned after the summary has been printed, so scripts can branch on the code and
    // still show the text.
    return findings->flagged == 0 ? kDone : kProblems;
}

}  // namespace

Command oddCommand() {
    // The long text states the rules in whole numbers, so a change to a rule must be made here
    // too. By its faint rule, a class median of 800 flags an ink of 99 (8 x 99 = 792) but not one
    // of 100 (8 x 100 = 800). By its rank rule, 10 distances take their quartiles at ranks 2 and
    // 7, counted from 0.
    return commandOf<OddOptions>(
        "odd", "blank, faint, inverted, off-centre and outlying images",
        "Flags the images a curator looks at first, each under the checks that flag it, with "
        "its measure. blank: an image of two bytes or more whose bytes all have one value "
        "(measure: that value); a blank image gets no other flag. faint: its ink, the sum of "
        "its bytes' distances from the set's background, under 1/8 of its class's median ink "
        "(8 x ink < median, the lower median; measure: ink / median). inverted: an image of "
        "3 x 3 pixels or more whose background, the lower median of its outermost ring of "
        "pixels in every plane, is on the other side of mid-grey (0-127 dark, 128-255 light) "
        "from the set's background, the lower median of the images' backgrounds (measure: its "
        "background). off-centre: the centre of mass of its ink (each byte weighing its "
        "distance from the set's background, every plane) farther from the image's centre "
        "than 1/5 of the width across, or 1/5 of the height up or down (measure: the larger "
        "offset as a fraction of its side). outlier: its distance to its class's average "
        "image (the root-mean-square byte difference, as dups measures it, in thousandths "
        "rounded down) past its class's upper fence Q3 + 3 (Q3 - Q1), the quartiles the "
        "distances at ranks floor((n - 1) / 4) and ceil(3 (n - 1) / 4) of the class's n "
        "distances sorted, from 0 (measure: the distance). The classes are the labels' "
        "(--labels); without them the set is one class. Every rule compares whole numbers; "
        "measures are said in thousandths, rounded down. IMAGES is read twice, in blocks, "
        "whatever its size (with --montage a third time, for the images drawn), holding 16 "
        "bytes an image and a 64-bit sum per byte of an image per class: past 4 GB the set is "
        "refused before it is read. Exit 0 when no image is flagged, 1 when some are.",
        setupOdd, runOdd);
}

}  // namespace tesselo::cli
