// tesselo-cli knn IMAGES [--against OTHER] [-k K] [--labels L] [--other-labels OL]
// [--names SOURCE] [--neighbours CSV] [--suspects CSV] [--unanimous] [--values-out CSV]
// [--montage OUT.png] [--count N] [--scale S] [--force] [--quiet]: each image's exact
// nearest neighbours and the vote of their labels. Exit 0 when every label agrees with
// the vote (or without labels), 1 when some do not.
#include "basics/Text.h"
#include "canvas/BitmapCanvas.h"
#include "cli/Cli.h"
#include "knn/KnnJob.h"
#include "options/ProgressLine.h"

#include <thread>

namespace tesselo::cli {
namespace {

// Turns the command line of the neighbour search into a KnnJob, runs it, prints the summary and
// turns the number of suspects into an exit code. setupKnn binds the options, missingPartner
// refuses combinations that cannot work, and runKnn fills in the block size, the number of
// neighbours, the threads, the class names and the kernel. The options object owns the class names
// the job points at, so it must outlive the search and the summary.
struct KnnOptions {
    KnnJob job{};
    std::uint32_t k = 0;  // not given: 5, or what --from-neighbours holds
    int scale = 2;
    std::optional<ClassNames> names{};
    bool quiet = false;
};

// Options that need no conversion are bound straight to the job; k, scale and quiet stay outside
// it because runKnn still has to interpret them.
void setupKnn(CLI::App& app, KnnOptions& o) {
    KnnJob& job = o.job;
    addArgument(app, "IMAGES", job.images, "The image set, plain, .gz or .xz.");
    addValue(app, "--against", job.against, "OTHER",
             "The set the neighbours come from (test against train); without it, the other "
             "images of IMAGES, whose --labels are then the neighbours' labels too.");
    // The lower limit of 1 is what lets a stored 0 mean that -k was not given.
    addNumber(app, "-k", o.k, 1u, kMaxNeighbours, "K",
              "Neighbours an image, 1 to 100 (default 5; with --from-neighbours, all that "
              "its rows hold).");
    addLabels(app, job.labels);
    addOtherLabels(app, job.otherLabels, "The labels of OTHER.");
    addNames(app, job.namesFile, "Needs --labels: the summary and the montage name the classes.");
    addValue(app, "--neighbours", job.neighbours, "FILE.csv",
             "One row an image: index, its K neighbours, then their RMS distances.");
    addValue(app, "--suspects", job.suspects, "FILE.csv",
             "One row an image whose label the vote contradicts: "
             "index,label,predicted,agree,nearest,rms, most certain first.");
    addFlag(app, "--unanimous", job.unanimous,
            "Lists and draws only suspects whose neighbours all carry one other label.");
    addValue(app, "--values-out", job.valuesOut, "FILE.csv",
             "One row an image: predicted,agree, for labels --values.");
    addMontage(app, job.montage, "The suspects, most certain first, each beside its neighbours.");
    addValue(app, "--from-neighbours", job.fromNeighbours, "FILE.csv",
             "Votes again on the neighbours an earlier --neighbours run of the same sets wrote "
             "(as many as -k asks, the first of each row), with the labels given now, without a "
             "search: the distances are the file's, to 3 decimals.");
    addValue(app, "--other-indices", job.otherIndices, "LIST",
             "Needs --against: OTHER's images by their numbers in the file they came from, one "
             "a line (subset --indices-out): every output and the montage name OTHER's images "
             "so, and --from-neighbours reads them so.");
    addCount(app, job.count, "Suspects in the montage at most (default 50).");
    addScale(app, o.scale);
    addForce(app, job.force, "FILE.csv and OUT.png");
    addQuiet(app, o.quiet);
}

// Option pairs that make no sense alone: Usage with the words saying which, else Done.
Result<void> missingPartner(const KnnJob& job) {
    // The checks run in order and the first that fails gives the message, so a command line with
    // several mistakes reports one at a time. No file is touched here.
    if (job.otherLabels && !job.against) return {Outcome::Usage, "--other-labels needs --against"};
    if (job.otherIndices && !job.against)
        return {Outcome::Usage, "--other-indices needs --against"};
    if (job.fromNeighbours && job.neighbours)
        return {Outcome::Usage,
                "--from-neighbours reads the neighbours; --neighbours would write them again"};
    if (job.fromNeighbours && !job.labels)
        return {Outcome::Usage, "--from-neighbours needs --labels, for the vote"};
    if (job.otherLabels && !job.labels)
        return {Outcome::Usage, "--other-labels needs --labels, the labels the vote is about"};
    // With a second set the neighbours come from it, so their labels must be given too. Without
    // --against, --labels covers both sides and nothing more is needed.
    if (job.labels && job.against && !job.otherLabels)
        return {Outcome::Usage, "--labels with --against needs --other-labels, for the vote"};
    // Everything below is a demand for labels, so with labels given there is nothing left to
    // refuse.
    if (job.labels) return {};
    if (job.suspects) return {Outcome::Usage, "--suspects needs --labels"};
    if (job.valuesOut) return {Outcome::Usage, "--values-out needs --labels"};
    if (job.montage) return {Outcome::Usage, "--montage needs --labels"};
    if (job.unanimous) return {Outcome::Usage, "--unanimous needs --labels"};
    if (job.namesFile) return {Outcome::Usage, "--names needs --labels"};
    return {};
}

// The setting from the environment and the option pairs are checked before any input is read, and
// each mistake there ends as a usage error.
int runKnn(KnnOptions& o) {
    const auto blockBytes = searchBlockBytes();
    if (!blockBytes)
        return usageError("knn", "TESSELO_SEARCH_BLOCK_BYTES takes a whole number from 1");
    if (Result<void> r = missingPartner(o.job); !r.ok()) return usageError("knn", r.message);
    o.job.options = {.scale = o.scale};
    // Without -k the search takes 5 neighbours, but with --from-neighbours the 0 is passed on, to
    // mean all that the rows hold; -k 3 gives 3 in both cases. The assignment replaces the whole
    // search settings, so the kernel and the progress hook have to be set after it. The thread
    // count is at least 1 because hardware_concurrency may return 0.
    o.job.search = {.k = o.k != 0 || o.job.fromNeighbours ? o.k : 5,
                    .threads = std::max(1u, std::thread::hardware_concurrency()),
                    .blockBytes = *blockBytes};
    if (Result<std::optional<ClassNames>> names = readNames(o.job.namesFile); names.ok())
        o.names = std::move(*names);
    else
        return reportRefusal(names.error());
    // Points into o.names, so it is set only after the names have been moved there; null without
    // --names.
    o.job.names = o.names ? &*o.names : nullptr;
    if (const Result<Kernel> kernel = searchKernel(); kernel.ok())
        o.job.search.kernel = *kernel;
    else
        return reportRefusal(kernel.error());
    // The progress hook is a member of the job that the lambda captures by reference, so the
    // search reports through it.
    const Result<KnnFindings> findings =
        withProgressLine("knn", "images", o.quiet, o.job.search.progress, [&] {
            // The qualified name picks the search in tesselo, not this function, which shares its
            // name but takes KnnOptions. The encoder is built even without --montage, hence
            // value_or rather than reading a path that may not be there.
            return tesselo::runKnn(o.job, bitmapCanvas,
                                   pngEncoder("\"" + o.job.montage.value_or("") + "\""));
        });
    if (!findings.ok()) return reportRefusal(findings.error());
    printOut(knnSummary(o.job, *findings));
    // One suspect is enough for exit code 1; failures have already returned above through
    // reportRefusal, so they do not reach this line.
    return findings->suspects > 0 ? kProblems : kDone;
}

}  // namespace

Command knnCommand() {
    return commandOf<KnnOptions>(
        "knn", "exact nearest neighbours, the vote of their labels, label suspects",
        "Finds each image's K nearest images, exactly (root-mean-square byte difference, ties "
        "to the smaller number): in OTHER with --against, else among the other images of "
        "IMAGES. With labels, each image's neighbours vote on its label: the accuracy of the "
        "vote, per class and as a confusion matrix, and the suspects whose label the vote "
        "contradicts. Exit 0 when every label agrees (or without labels), 1 when some do not.",
        setupKnn, runKnn);
}

}  // namespace tesselo::cli
