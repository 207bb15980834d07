// tesselo-cli dups IMAGES [OTHER] [--near R] [--labels L] [--other-labels OL] [--csv FILE]
// [--montage OUT.png] [--count N] [--scale S] [--sidefile] [--values-out FILE.csv]
// [--drop-list FILE] [--names SOURCE] [--force]:
// identical and near images within a set or between two. Exit 0 when none are found, 1 when
// some are.
#include "basics/Text.h"
#include "canvas/BitmapCanvas.h"
#include "canvas/QtImage.h"
#include "cli/Cli.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "imageio/Pictures.h"
#include "jobs/LabelsSideFile.h"
#include "jobs/SideFileRules.h"
#include "search/DropList.h"
#include "search/PairCsv.h"
#include "search/PairReports.h"
#include "search/PairSheet.h"
#include "sets/LabelsFile.h"
#include "sidefiles/SideFile.h"

#include <cstdlib>
#include <optional>
#include <thread>

namespace tesselo::cli {
namespace {

struct Inputs {
    std::string images{};
    std::optional<std::string> other{}, labels{}, otherLabels{};
};

// How many disagreements by class the summary names at most.
constexpr std::size_t kDisagreementsSaid = 10;

// Says what was found: pairs, images involved, and pairs whose labels disagree, with names
// by the classes they disagree on.
std::string summary(const PairCounts& counts, bool withLabels, const ClassNames* names) {
    std::string said = counted(counts.pairs(), "pair", "pairs") + " found, " +
                       counted(counts.involved(), "image", "images") + " involved";
    if (withLabels)
        said +=
            ", " + counted(counts.disagree(), "pair disagrees", "pairs disagree") + " on the label";
    if (!withLabels || !names || counts.disagree() == 0) return said;
    const auto named = [names](std::uint8_t label) {
        return std::to_string(label) + " (" + names->of(label).value_or("unnamed") + ")";
    };
    const auto disagreements = counts.disagreements();
    said += "\nthey disagree as label of a / label of b:";
    for (std::size_t k = 0; k < std::min(disagreements.size(), kDisagreementsSaid); ++k)
        said += (k ? ", " : " ") + named(disagreements[k].a) + " / " + named(disagreements[k].b) +
                " " + std::to_string(disagreements[k].pairs);
    if (disagreements.size() > kDisagreementsSaid)
        said += ", and " + std::to_string(disagreements.size() - kDisagreementsSaid) + " more";
    return said;
}

// Which file a and b of the pairs are images of.
std::string pairFiles(const Inputs& in) {
    if (!in.other) return "a and b are images of " + in.images + ", a the smaller number";
    return "a is an image of " + in.images + ", b of " + *in.other;
}

Result write(const std::string& path, std::string_view text) {
    OutputFile file(path);
    file.write(text);
    return file.commit();
}

Result writeDropList(DropList& drop, const std::string& path) {
    OutputFile file(path);
    drop.write([&file](const std::string& piece) { file.write(piece); });
    return file.commit();
}

Result writeSheet(const PairSheetJob& job, const std::string& path) {
    PairSheet sheet;
    if (Result r = drawPairSheet(job, bitmapCanvas, sheet); !r.ok()) return r;
    std::vector<std::uint8_t> png;
    if (Result r = encodePng(wrapAsQImage(sheet.sheet), png); !r.ok())
        return {r.outcome, "cannot encode the montage: " + r.message};
    OutputFile file(path);
    file.write(png);
    return file.commit();
}

}  // namespace

int runDups(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set, plain, .gz or .xz.");
    parser.addPositionalArgument("OTHER", "A second set: pairs between the two (a leak).",
                                 "[OTHER]");
    const QCommandLineOption near("near",
                                  "Pairs whose root-mean-square byte difference is at most R "
                                  "(0-255; default 0: identical images only).",
                                  "R", "0");
    const QCommandLineOption labels("labels", "The 0x801 labels of IMAGES.", "LABELS");
    const QCommandLineOption otherLabels("other-labels", "The 0x801 labels of OTHER.",
                                         "OTHER_LABELS");
    const QCommandLineOption csv("csv", "One row per pair: a,b,rms (and the labels).", "FILE");
    const QCommandLineOption montage("montage", "The pairs side by side, closest first.",
                                     "OUT.png");
    const QCommandLineOption count("count", "Pairs in the montage at most (default 50).", "N",
                                   "50");
    const QCommandLineOption scale("scale", "The montage's scale, 1 to 6 (default 2).", "S", "2");
    const QCommandLineOption sidefile(
        "sidefile",
        "Writes the info side file of IMAGES: each image with a partner shows its number "
        "(=N identical, ~N near) with \"Try to load info\" checked. Refused beside a "
        "compressed IMAGES, and over a side file that holds labels even with --force.");
    const QCommandLineOption valuesOut(
        "values-out",
        "One row per image of IMAGES, partner,rms: its closest partner's number and their "
        "root-mean-square difference (-1,-1 without one). labels --values FILE.csv shows "
        "them beside the labels.",
        "FILE.csv");
    const QCommandLineOption dropList(
        "drop-list",
        "The images to drop so that no pair is left, one number a line, ascending: of OTHER, "
        "each image in a pair; within IMAGES, each image joined to a smaller one by pairs.",
        "LIST");
    const QCommandLineOption namesOption(
        "names",
        "Class names for the labels (a text file, an EMNIST mapping, or the built-in digits or "
        "fashion-mnist; ./digits names a file), needs --labels: the summary names the classes "
        "pairs disagree on, the CSV gains name_a,name_b at the end of each row, the montage a "
        "line of names.",
        "SOURCE");
    const QCommandLineOption force("force",
                                   forceHelp("FILE, OUT.png, LIST, FILE.csv and side file"));
    for (const auto* o : {&near, &labels, &otherLabels, &csv, &montage, &count, &scale, &sidefile,
                          &valuesOut, &dropList, &namesOption, &force})
        parser.addOption(*o);
    if (const auto done = parseCommand(parser, "dups",
                                       "Finds identical and near images within IMAGES, or "
                                       "between IMAGES and OTHER, exactly, and says which file "
                                       "a and b are of. Exit 0 when none are found, 1 when "
                                       "some are.",
                                       arguments, 1, 2))
        return *done;
    bool ok = false;
    const double radius = parser.value(near).toDouble(&ok);
    if (!ok || !(radius >= 0 && radius <= 255)) return usageError("dups", "--near takes 0 to 255");
    const int pairsDrawn = parser.value(count).toInt(&ok);
    if (!ok || pairsDrawn < 1) return usageError("dups", "--count takes a whole number from 1");
    const int drawScale = parser.value(scale).toInt(&ok);
    if (!ok || drawScale < 1 || drawScale > 6) return usageError("dups", "--scale takes 1 to 6");
    Inputs in{.images = path(parser.positionalArguments().front())};
    if (parser.positionalArguments().size() > 1) in.other = path(parser.positionalArguments()[1]);
    if (parser.isSet(labels)) in.labels = path(parser.value(labels));
    if (parser.isSet(otherLabels)) {
        if (!in.other) return usageError("dups", "--other-labels needs OTHER");
        in.otherLabels = path(parser.value(otherLabels));
    }
    if (parser.isSet(namesOption) && !in.labels)
        return usageError("dups", "--names needs --labels");
    ClassNames classNames;
    if (const auto failed = readNames(parser, namesOption, classNames)) return *failed;
    const ClassNames* names = parser.isSet(namesOption) ? &classNames : nullptr;

    std::optional<std::string> side;
    if (parser.isSet(sidefile)) {
        side.emplace();
        if (Result r = sideFileBeside(in.images, *side); !r.ok())
            return usageError("dups", "--sidefile: " + r.message);
        if (Result r = refuseCompressedSet(in.images, *side); !r.ok())
            return usageError("dups", "--sidefile: " + r.message);
    }
    const std::optional<std::uint64_t> blockBytes = searchBlockBytes();
    if (!blockBytes)
        return usageError("dups", "TESSELO_SEARCH_BLOCK_BYTES takes a whole number from 1");

    // Labels are refused even with --force: they are not dups' to replace.
    if (side && sideFileHoldsLabels(*side))
        return report({Outcome::Unwritable,
                       "\"" + *side +
                           "\" holds labels; --sidefile never replaces them, --force or not. "
                           "dups --values-out FILE.csv writes each image's closest partner "
                           "and RMS, and labels IMAGES LABELS --values FILE.csv writes them "
                           "beside the labels"});
    OutputPlan plan(parser.isSet(force));
    for (const auto& input : {std::optional(in.images), in.other, in.labels, in.otherLabels})
        if (input) plan.addInput(*input);
    if (names && !builtInClassNames(path(parser.value(namesOption))))
        plan.addInput(path(parser.value(namesOption)));
    if (parser.isSet(csv)) plan.addOutput(path(parser.value(csv)));
    if (parser.isSet(montage)) plan.addOutput(path(parser.value(montage)));
    if (side) plan.addOutput(*side);
    if (parser.isSet(valuesOut)) plan.addOutput(path(parser.value(valuesOut)));
    if (parser.isSet(dropList)) plan.addOutput(path(parser.value(dropList)));
    if (Result r = plan.check(); !r.ok()) return report(r);

    // Both headers are checked before either set is read.
    std::unique_ptr<ImageStream> imagesStream, otherStream;
    if (Result r = ImageStream::open(in.images, imagesStream); !r.ok()) return report(r);
    if (in.other) {
        if (Result r = ImageStream::open(*in.other, otherStream); !r.ok()) return report(r);
        if (Result r =
                sameImageSize(imagesStream->header(), in.images, otherStream->header(), *in.other);
            !r.ok())
            return report(r);
    }
    // The first set is held; the second is read block by block as it is searched.
    HeldImages images;
    if (Result r = holdImages(*imagesStream, in.images, images); !r.ok()) return report(r);
    const std::uint32_t secondCount = in.other ? otherStream->count() : images.count;
    std::vector<std::uint8_t> firstLabels, secondLabels;
    if (in.labels)
        if (Result r = readLabelsOf(*in.labels, images.count, firstLabels); !r.ok())
            return report(r);
    if (in.otherLabels)
        if (Result r = readLabelsOf(*in.otherLabels, secondCount, secondLabels); !r.ok())
            return report(r);
    if (!in.other) secondLabels = firstLabels;
    const auto* labelsGiven = firstLabels.empty() ? nullptr : &firstLabels;
    const auto* otherLabelsGiven = secondLabels.empty() ? nullptr : &secondLabels;

    const DisplayOptions drawn{.scale = drawScale};
    PairCounts counts(images.count, !in.other, labelsGiven, otherLabelsGiven);
    ClosestPairs closest(
        std::min<std::uint32_t>(static_cast<std::uint32_t>(pairsDrawn),
                                pairRowsThatFit(images.shape, drawn, names != nullptr)));
    ClosestPartners partners(images.count, !in.other);
    std::optional<DropList> drop;
    std::optional<OutputFile> csvFile;
    std::optional<PairCsv> rows;
    std::vector<PairSink*> sinks{&counts};
    if (parser.isSet(csv)) {
        const std::string csvPath = path(parser.value(csv));
        csvFile.emplace(csvPath);
        rows.emplace(*csvFile, csvPath, images.imageBytes, labelsGiven, otherLabelsGiven, names);
        sinks.push_back(&*rows);
    }
    if (parser.isSet(montage)) sinks.push_back(&closest);
    if (side || parser.isSet(valuesOut)) sinks.push_back(&partners);
    if (parser.isSet(dropList)) sinks.push_back(&drop.emplace(secondCount, !in.other));
    PairFanOut sink(sinks);
    const PairSearch search{.radius = radius,
                            .threads = std::max(1u, std::thread::hardware_concurrency()),
                            .blockBytes = *blockBytes};
    if (in.other) {
        if (!findPairs(images, blocksOf(*otherStream), secondCount, search, sink))
            return report(otherStream->readFailure(*in.other));
    } else {
        findPairs(images, search, sink);
    }

    std::string said = summary(counts, labelsGiven && otherLabelsGiven, names);
    if (counts.pairs() > 0) said += "\n" + pairFiles(in);
    if (rows) {
        if (Result r = rows->finish(); !r.ok()) return report(r);
        if (Result r = csvFile->commit(); !r.ok()) return report(r);
        said += "\npairs written to " + path(parser.value(csv));
    }
    if (side) {
        if (Result r = write(*side, partners.infoFile()); !r.ok()) return report(r);
        said += "\ninfo side file written to " + *side;
    }
    if (parser.isSet(valuesOut)) {
        const std::string valuesPath = path(parser.value(valuesOut));
        if (Result r = write(valuesPath, partners.valuesCsv(images.imageBytes)); !r.ok())
            return report(r);
        said += "\nclosest partners written to " + valuesPath;
    }
    if (parser.isSet(montage)) {
        PairSheetJob job{.images = &images,
                         .labels = labelsGiven,
                         .otherLabels = otherLabelsGiven,
                         .names = names,
                         .options = drawn};
        HeldImages partnerImages;
        closest.result(job.pairs, partnerImages);
        job.partners = &partnerImages;
        if (Result r = writeSheet(job, path(parser.value(montage))); !r.ok()) return report(r);
        said += "\nmontage written to " + path(parser.value(montage));
    }
    if (drop) {
        const std::string listPath = path(parser.value(dropList));
        if (Result r = writeDropList(*drop, listPath); !r.ok()) return report(r);
        const std::uint64_t n = drop->size();
        said += "\n" + counted(n, "image", "images") + " to drop (of " +
                (in.other ? *in.other : in.images) + ") written to " + listPath;
    }
    printOut(said);
    return counts.pairs() == 0 ? kDone : kProblems;
}

}  // namespace tesselo::cli
