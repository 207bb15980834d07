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
    std::string error;
    if (!encodePng(wrapAsQImage(sheet.sheet), png, error))
        return {Outcome::Unwritable, "cannot encode the montage: " + error};
    OutputFile file(path);
    file.write(png);
    return file.commit();
}

struct DupsOptions {
    Inputs in;
    double radius = 0;
    std::optional<std::string> csv, montage, valuesOut, dropList, names;
    std::uint32_t count = 50;
    int scale = 2;
    bool sidefile = false;
    bool force = false;
};

void setupDups(CLI::App& app, DupsOptions& o) {
    addArgument(app, "IMAGES", o.in.images, "The image set, plain, .gz or .xz.");
    addOptionalArgument(app, "OTHER", o.in.other, "A second set: pairs between the two (a leak).");
    addDecimal(app, "--near", o.radius, 0, 255, "R",
               "Pairs whose root-mean-square byte difference is at most R (0-255; default 0: "
               "identical images only).");
    addLabels(app, o.in.labels);
    addValue(app, "--other-labels", o.in.otherLabels, "OTHER_LABELS", "The 0x801 labels of OTHER.");
    addValue(app, "--csv", o.csv, "FILE", "One row per pair: a,b,rms (and the labels).");
    addValue(app, "--montage", o.montage, "OUT.png", "The pairs side by side, closest first.");
    addNumber(app, "--count", o.count, 1u, std::numeric_limits<std::uint32_t>::max(), "N",
              "Pairs in the montage at most (default 50).");
    addNumber(app, "--scale", o.scale, 1, 6, "S", "The montage's scale, 1 to 6 (default 2).");
    addFlag(app, "--sidefile", o.sidefile,
            "Writes the info side file of IMAGES: each image with a partner shows its number "
            "(=N identical, ~N near) with \"Try to load info\" checked. Refused beside a "
            "compressed IMAGES, and over a side file that holds labels even with --force.");
    addValue(app, "--values-out", o.valuesOut, "FILE.csv",
             "One row per image of IMAGES, partner,rms: its closest partner's number and their "
             "root-mean-square difference (-1,-1 without one). labels --values FILE.csv shows "
             "them beside the labels.");
    addValue(app, "--drop-list", o.dropList, "LIST",
             "The images to drop so that no pair is left, one number a line, ascending: of "
             "OTHER, each image in a pair; within IMAGES, each image joined to a smaller one by "
             "pairs.");
    addNames(app, o.names,
             "Needs --labels: the summary names the classes pairs disagree on, the CSV gains "
             "name_a,name_b at the end of each row, the montage a line of names.");
    addForce(app, o.force, "FILE, OUT.png, LIST, FILE.csv and side file");
}

int runDups(DupsOptions& o) {
    const Inputs& in = o.in;
    const double radius = o.radius;
    const std::uint32_t pairsDrawn = o.count;
    const int drawScale = o.scale;
    if (in.otherLabels && !in.other) return usageError("dups", "--other-labels needs OTHER");
    if (o.names && !in.labels) return usageError("dups", "--names needs --labels");
    ClassNames classNames;
    if (Result r = readNames(o.names, classNames); !r.ok()) return report(r);
    const ClassNames* names = o.names ? &classNames : nullptr;

    std::optional<std::string> side;
    if (o.sidefile) {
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
    OutputPlan plan(o.force);
    for (const auto& input : {std::optional(in.images), in.other, in.labels, in.otherLabels})
        if (input) plan.addInput(*input);
    if (names && !builtInClassNames(*o.names)) plan.addInput(*o.names);
    if (o.csv) plan.addOutput(*o.csv);
    if (o.montage) plan.addOutput(*o.montage);
    if (side) plan.addOutput(*side);
    if (o.valuesOut) plan.addOutput(*o.valuesOut);
    if (o.dropList) plan.addOutput(*o.dropList);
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
    if (o.csv) {
        const std::string csvPath = *o.csv;
        csvFile.emplace(csvPath);
        rows.emplace(*csvFile, csvPath, images.imageBytes, labelsGiven, otherLabelsGiven, names);
        sinks.push_back(&*rows);
    }
    if (o.montage) sinks.push_back(&closest);
    if (side || o.valuesOut) sinks.push_back(&partners);
    if (o.dropList) sinks.push_back(&drop.emplace(secondCount, !in.other));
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
        said += "\npairs written to " + *o.csv;
    }
    if (side) {
        if (Result r = write(*side, partners.infoFile()); !r.ok()) return report(r);
        said += "\ninfo side file written to " + *side;
    }
    if (o.valuesOut) {
        const std::string valuesPath = *o.valuesOut;
        if (Result r = write(valuesPath, partners.valuesCsv(images.imageBytes)); !r.ok())
            return report(r);
        said += "\nclosest partners written to " + valuesPath;
    }
    if (o.montage) {
        PairSheetJob job{.images = &images,
                         .labels = labelsGiven,
                         .otherLabels = otherLabelsGiven,
                         .names = names,
                         .options = drawn};
        HeldImages partnerImages;
        closest.result(job.pairs, partnerImages);
        job.partners = &partnerImages;
        if (Result r = writeSheet(job, *o.montage); !r.ok()) return report(r);
        said += "\nmontage written to " + *o.montage;
    }
    if (drop) {
        const std::string listPath = *o.dropList;
        if (Result r = writeDropList(*drop, listPath); !r.ok()) return report(r);
        const std::uint64_t n = drop->size();
        said += "\n" + counted(n, "image", "images") + " to drop (of " +
                (in.other ? *in.other : in.images) + ") written to " + listPath;
    }
    printOut(said);
    return counts.pairs() == 0 ? kDone : kProblems;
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
