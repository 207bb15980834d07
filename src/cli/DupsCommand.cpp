// tesselo-cli dups IMAGES [OTHER] [--near R] [--labels L] [--other-labels OL] [--csv FILE]
// [--montage OUT.png] [--count N] [--scale S] [--sidefile] [--values-out FILE.csv]
// [--drop-list FILE] [--names SOURCE] [--force]:
// identical and near images within a set or between two. Exit 0 when none are found, 1 when
// some are.
#include "canvas/BitmapCanvas.h"
#include "cli/Cli.h"
#include "dups/DupsJob.h"
#include "labelling/LabelsSideFile.h"
#include "labelling/SideFileRules.h"
#include "options/ProgressLine.h"

#include <thread>

namespace tesselo::cli {
namespace {

// Turns the command line of the duplicate search into a DupsJob, runs it and turns the findings
// into an exit code. setupDups binds the options, many of them straight to fields of the job, and
// runDups checks them, then adds what has to be worked out: the class names, the side file's path,
// the block size, the threads and the kernel. The finished job and the opened IMAGES go to
// findDups. The options object owns the class names the job points at, so it has to outlive the
// search.
struct DupsOptions {
    DupsJob job{};
    double radius = 0;
    int scale = 2;
    bool sidefile = false;
    std::optional<ClassNames> names{};
    bool quiet = false;
};

// Radius, scale, the side-file flag and quiet stay outside the job because runDups still has to
// convert them or act on them; the other options land in the job directly.
void setupDups(CLI::App& app, DupsOptions& o) {
    DupsJob& job = o.job;
    addArgument(app, "IMAGES", job.images, "The image set, plain, .gz or .xz.");
    addOptionalArgument(app, "OTHER", job.other, "A second set: pairs between the two (a leak).");
    addDecimal(app, "--near", o.radius, 0, 255, "R",
               "Pairs whose root-mean-square byte difference is at most R (0-255; default 0: "
               "identical images only), R read as the decimal written, to 9 decimals.");
    addLabels(app, job.labels);
    addOtherLabels(app, job.otherLabels, "The 0x801 labels of OTHER.");
    addValue(app, "--csv", job.csv, "FILE", "One row per pair: a,b,rms (and the labels).");
    addMontage(app, job.montage, "The pairs side by side, closest first.");
    addCount(app, job.count, "Pairs in the montage at most (default 50).");
    addScale(app, o.scale);
    addFlag(app, "--sidefile", o.sidefile,
            "Writes the info side file of IMAGES: each image with a partner shows its number "
            "(=N identical, ~N near) with \"Try to load info\" checked. Refused beside a "
            "compressed IMAGES, and over a side file that holds labels even with --force.");
    addValue(app, "--values-out", job.valuesOut, "FILE.csv",
             "One row per image of IMAGES, partner,rms: its closest partner's number and their "
             "root-mean-square difference (-1,-1 without one). labels --values FILE.csv shows "
             "them beside the labels.");
    addValue(app, "--drop-list", job.dropList, "LIST",
             "The images to drop so that no pair is left, one number a line, ascending: of "
             "OTHER, each image in a pair; within IMAGES, each image joined to a smaller one by "
             "pairs.");
    addNames(app, job.namesFile,
             "Needs --labels: the summary names the classes pairs disagree on, the CSV gains "
             "name_a,name_b at the end of each row, the montage a line of names.");
    addForce(app, job.force, "FILE, OUT.png, LIST, FILE.csv and side file");
    addQuiet(app, o.quiet);
}

// The side file beside IMAGES (as `opened` found it), where the viewer reads it; a usage
// error's text otherwise.
Result<std::string> sideFileOf(const std::string& images, const OpenedSource& opened) {
    // The path is worked out first because the compressed-set check takes it as an argument; the
    // first of the two to fail is what the caller gets.
    Result<std::string> side = sideFileBeside(images);
    if (!side.ok()) return side;
    if (Result<void> r = refuseCompressedSet(images, opened, *side); !r.ok()) return r;
    return side;
}

int runDups(DupsOptions& o) {
    DupsJob& job = o.job;
    // Both pairings are tested before any file is opened, so a wrong command line costs no
    // reading.
    if (job.otherLabels && !job.other) return usageError("dups", "--other-labels needs OTHER");
    if (job.namesFile && !job.labels) return usageError("dups", "--names needs --labels");
    if (Result<std::optional<ClassNames>> names = readNames(job.namesFile); names.ok())
        o.names = std::move(*names);
    else
        return reportRefusal(names.error());
    // A pointer into o.names, not a copy: it is taken after the names have been moved into place,
    // and o.names must not be reassigned while the job is in use. Without --names it is null.
    job.names = o.names ? &*o.names : nullptr;
    // IMAGES is opened once, here: --sidefile looks at its first bytes, the search inspects it.
    OpenedSource images = openSource(job.images);
    if (o.sidefile) {
        // This only looks at the opened source and has to stay ahead of the search, which moves it
        // away. Whatever the reason for a failure, it ends as a usage error, exit code 2.
        if (Result<std::string> side = sideFileOf(job.images, images); side.ok())
            job.sideFile = std::move(*side);
        else
            return usageError("dups", "--sidefile: " + side.error().message);
    }
    const std::optional<std::uint64_t> blockBytes = searchBlockBytes();
    if (!blockBytes)
        return usageError("dups", "TESSELO_SEARCH_BLOCK_BYTES takes a whole number from 1");
    job.options = {.scale = o.scale};
    // This replaces job.search whole, resetting any member not listed, so the kernel and the
    // progress hook must be set after it. hardware_concurrency may return 0 when the count is
    // unknown, hence the floor of one thread.
    job.search = {.radius = o.radius,
                  .threads = std::max(1u, std::thread::hardware_concurrency()),
                  .blockBytes = *blockBytes};
    if (const Result<Kernel> kernel = searchKernel(); kernel.ok())
        job.search.kernel = *kernel;
    else
        return reportRefusal(kernel.error());
    // The lambda moves the opened source out, so it can run only once.
    const Result<DupsFindings> findings = withProgressLine(
        "dups", "images", o.quiet, job.search.progress,
        [&] { return findDups(job, std::move(images), bitmapCanvas, pngEncoder("the montage")); });
    if (!findings.ok()) return reportRefusal(findings.error());
    printOut(findings->summary);
    // The exit code follows the number of pairs alone: 0 pairs give 0, and 1 pair or 500 give 1.
    return findings->pairs == 0 ? kDone : kProblems;
}

}  // namespace

Command dupsCommand() {
    return commandOf<DupsOptions>(
        "dups", "identical and near images within a set or between two",
        "Finds identical and near images within IMAGES, or between IMAGES and OTHER, exactly, "
        "and says which file a and b are of. Exit 0 when none are found, 1 when some are.",
        setupDups, runDups);
}

}  // namespace tesselo::cli
