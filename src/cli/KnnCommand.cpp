// tesselo-cli knn IMAGES [--against OTHER] [-k K] [--labels L] [--other-labels OL]
// [--names SOURCE] [--neighbours CSV] [--suspects CSV] [--unanimous] [--values-out CSV]
// [--montage OUT.png] [--count N] [--scale S] [--force] [--quiet]: each image's exact
// nearest neighbours and the vote of their labels. Exit 0 when every label agrees with
// the vote (or without labels), 1 when some do not.
#include "basics/Text.h"
#include "canvas/BitmapCanvas.h"
#include "canvas/QtImage.h"
#include "cli/Cli.h"
#include "imageio/Pictures.h"
#include "options/ProgressLine.h"
#include "search/Knn.h"

#include <thread>

namespace tesselo::cli {
namespace {

struct KnnOptions {
    KnnJob job{};
    ClassNames names{};
    bool quiet = false;
};

// knn's options, declared once and read after parsing.
struct KnnSetup {
    QCommandLineParser parser;
    QCommandLineOption against{"against", "The set the neighbours come from (test against train).",
                               "OTHER"};
    QCommandLineOption k{"k", "Neighbours an image, 1 to 100 (default 5).", "K", "5"};
    QCommandLineOption labels{"labels",
                              "The labels of IMAGES (0x801 or QMNIST's); without --against "
                              "they are the neighbours' labels too.",
                              "LABELS"};
    QCommandLineOption otherLabels{"other-labels", "The labels of OTHER.", "OTHER_LABELS"};
    QCommandLineOption names{"names",
                             "Class names in the summary and the montage: a text file, an "
                             "EMNIST mapping, digits or fashion-mnist.",
                             "SOURCE"};
    QCommandLineOption neighbours{
        "neighbours", "One row an image: index, its K neighbours, then their RMS distances.",
        "FILE.csv"};
    QCommandLineOption suspects{"suspects",
                                "One row an image whose label the vote contradicts: "
                                "index,label,predicted,agree,nearest,rms, most certain first.",
                                "FILE.csv"};
    QCommandLineOption unanimous{"unanimous",
                                 "Lists and draws only suspects whose neighbours all carry "
                                 "one other label."};
    QCommandLineOption valuesOut{
        "values-out", "One row an image: predicted,agree, for labels --values.", "FILE.csv"};
    QCommandLineOption montage{
        "montage", "The suspects, most certain first, each beside its neighbours.", "OUT.png"};
    QCommandLineOption count{"count", "Suspects in the montage at most (default 50).", "N", "50"};
    QCommandLineOption scale{"scale", "The montage's scale, 1 to 6 (default 2).", "S", "2"};
    QCommandLineOption force{"force", forceHelp("FILE.csv and OUT.png")};
    QCommandLineOption quiet = quietOption();

    KnnSetup() {
        parser.addPositionalArgument("IMAGES", "The image set, plain, .gz or .xz.");
        for (const auto* o : {&against, &k, &labels, &otherLabels, &names, &neighbours, &suspects,
                              &unanimous, &valuesOut, &montage, &count, &scale, &force, &quiet})
            parser.addOption(*o);
    }
};

std::optional<std::string> pathOf(const QCommandLineParser& parser,
                                  const QCommandLineOption& option) {
    if (!parser.isSet(option)) return std::nullopt;
    return path(parser.value(option));
}

// The options' text as values; a usage error's exit code when it does not make sense.
std::optional<int> bind(const KnnSetup& s, KnnOptions& o) {
    const QCommandLineParser& p = s.parser;
    const auto k = wholeNumber<std::uint32_t>(p.value(s.k).toStdString());
    if (!k || *k < 1 || *k > kMaxNeighbours) return usageError("knn", "-k takes 1 to 100");
    const auto count = wholeNumber<std::uint32_t>(p.value(s.count).toStdString());
    if (!count || *count < 1) return usageError("knn", "--count takes a whole number from 1");
    const auto scale = wholeNumber<int>(p.value(s.scale).toStdString());
    if (!scale || *scale < 1 || *scale > 6) return usageError("knn", "--scale takes 1 to 6");
    const auto blockBytes = searchBlockBytes();
    if (!blockBytes)
        return usageError("knn", "TESSELO_SEARCH_BLOCK_BYTES takes a whole number from 1");
    KnnJob& job = o.job;
    job.images = path(p.positionalArguments().front());
    job.against = pathOf(p, s.against);
    job.labels = pathOf(p, s.labels);
    job.otherLabels = pathOf(p, s.otherLabels);
    job.namesFile = pathOf(p, s.names);
    job.neighbours = pathOf(p, s.neighbours);
    job.suspects = pathOf(p, s.suspects);
    job.valuesOut = pathOf(p, s.valuesOut);
    job.montage = pathOf(p, s.montage);
    job.unanimous = p.isSet(s.unanimous);
    job.count = *count;
    job.options = {.scale = *scale};
    job.force = p.isSet(s.force);
    job.search = {.k = *k,
                  .threads = std::max(1u, std::thread::hardware_concurrency()),
                  .blockBytes = *blockBytes};
    o.quiet = p.isSet(s.quiet);
    if (job.otherLabels && !job.against) return usageError("knn", "--other-labels needs --against");
    if (job.otherLabels && !job.labels)
        return usageError("knn", "--other-labels needs --labels, the labels the vote is about");
    if (job.labels && job.against && !job.otherLabels)
        return usageError("knn", "--labels with --against needs --other-labels, for the vote");
    if (!job.labels)
        for (const auto* needsLabels : {&s.suspects, &s.valuesOut, &s.montage, &s.unanimous})
            if (p.isSet(*needsLabels))
                return usageError(
                    "knn", "--" + needsLabels->names().front().toStdString() + " needs --labels");
    return std::nullopt;
}

int run(KnnOptions& o) {
    if (o.job.namesFile) {
        if (Result r = readClassNames(*o.job.namesFile, o.names); !r.ok()) return report(r);
        o.job.names = &o.names;
    }
    ProgressLine line("knn", "images", o.quiet);
    o.job.search.progress = [&line](std::uint64_t done, std::uint64_t total) { line(done, total); };
    const auto encode = [&](const Bitmap& sheet, std::vector<std::uint8_t>& png) -> Result {
        if (Result r = encodePng(wrapAsQImage(sheet), png); !r.ok())
            return {r.outcome, "cannot encode \"" + *o.job.montage + "\": " + r.message};
        return {};
    };
    KnnFindings findings;
    const Result result = tesselo::runKnn(o.job, bitmapCanvas, encode, findings);
    line.finish();
    if (!result.ok()) return report(result);
    printOut(knnSummary(o.job, findings));
    return findings.suspects > 0 ? kProblems : kDone;
}

}  // namespace

int runKnn(const QStringList& arguments) {
    KnnSetup setup;
    if (const auto done = parseCommand(
            setup.parser, "knn",
            "Finds each image's K nearest images, exactly (root-mean-square byte difference, "
            "ties to the smaller number): in OTHER with --against, else among the other images "
            "of IMAGES. With labels, each image's neighbours vote on its label: the accuracy "
            "of the vote, per class and as a confusion matrix, and the suspects whose label "
            "the vote contradicts. Exit 0 when every label agrees (or without labels), 1 when "
            "some do not.",
            arguments, 1, 1))
        return *done;
    KnnOptions options;
    if (const auto failed = bind(setup, options)) return *failed;
    return run(options);
}

}  // namespace tesselo::cli
