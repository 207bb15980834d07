// tesselo-cli dups IMAGES [OTHER] [--near R] [--labels L] [--other-labels OL] [--csv FILE]
// [--montage OUT.png] [--count N] [--scale S] [--sidefile] [--values-out FILE.csv]
// [--drop-list FILE] [--names SOURCE] [--force]:
// identical and near images within a set or between two. Exit 0 when none are found, 1 when
// some are.
#include "canvas/BitmapCanvas.h"
#include "canvas/QtImage.h"
#include "cli/Cli.h"
#include "imageio/Pictures.h"
#include "jobs/LabelsSideFile.h"
#include "jobs/SideFileRules.h"
#include "search/Dups.h"

#include <thread>

namespace tesselo::cli {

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
    DupsJob job{.images = path(parser.positionalArguments().front())};
    if (parser.positionalArguments().size() > 1) job.other = path(parser.positionalArguments()[1]);
    if (parser.isSet(labels)) job.labels = path(parser.value(labels));
    if (parser.isSet(otherLabels)) {
        if (!job.other) return usageError("dups", "--other-labels needs OTHER");
        job.otherLabels = path(parser.value(otherLabels));
    }
    if (parser.isSet(namesOption) && !job.labels)
        return usageError("dups", "--names needs --labels");
    ClassNames classNames;
    if (const auto failed = readNames(parser, namesOption, classNames)) return *failed;
    if (parser.isSet(namesOption)) {
        job.namesFile = path(parser.value(namesOption));
        job.names = &classNames;
    }
    if (parser.isSet(sidefile)) {
        std::string side;
        if (Result r = sideFileBeside(job.images, side); !r.ok())
            return usageError("dups", "--sidefile: " + r.message);
        if (Result r = refuseCompressedSet(job.images, side); !r.ok())
            return usageError("dups", "--sidefile: " + r.message);
        job.sideFile = side;
    }
    const std::optional<std::uint64_t> blockBytes = searchBlockBytes();
    if (!blockBytes)
        return usageError("dups", "TESSELO_SEARCH_BLOCK_BYTES takes a whole number from 1");
    const auto pathOf = [&parser](const QCommandLineOption& o) -> std::optional<std::string> {
        if (!parser.isSet(o)) return std::nullopt;
        return path(parser.value(o));
    };
    job.csv = pathOf(csv);
    job.montage = pathOf(montage);
    job.valuesOut = pathOf(valuesOut);
    job.dropList = pathOf(dropList);
    job.count = static_cast<std::uint32_t>(pairsDrawn);
    job.options = {.scale = drawScale};
    job.force = parser.isSet(force);
    job.search = {.radius = radius,
                  .threads = std::max(1u, std::thread::hardware_concurrency()),
                  .blockBytes = *blockBytes};
    const auto encode = [](const Bitmap& sheet, std::vector<std::uint8_t>& png) -> Result {
        std::string error;
        if (!encodePng(wrapAsQImage(sheet), png, error))
            return {Outcome::Unwritable, "cannot encode the montage: " + error};
        return {};
    };
    DupsFindings findings;
    if (Result r = findDups(job, bitmapCanvas, encode, findings); !r.ok()) return report(r);
    printOut(findings.summary);
    return findings.pairs == 0 ? kDone : kProblems;
}

}  // namespace tesselo::cli
