// tesselo-cli dups IMAGES [OTHER] [--near R] [--labels L] [--other-labels OL] [--csv FILE]
// [--montage OUT.png] [--count N] [--scale S] [--sidefile] [--force]: identical and near
// images within a set or between two. Exit 0 when none are found, 1 when some are.
#include "cli/Cli.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "imageio/Pictures.h"
#include "jobs/PairSheet.h"
#include "platform/BitmapCanvas.h"
#include "sets/LabelsFile.h"
#include "sidefiles/SideFile.h"

#include <cstdio>
#include <set>
#include <thread>

namespace tesselo::cli {
namespace {

struct Inputs {
    std::string images{};
    std::optional<std::string> other{}, labels{}, otherLabels{};
};

// The labels of a set, checked to be one a image.
Result labelsOf(const std::string& file, const HeldImages& set, std::vector<std::uint8_t>& into) {
    if (Result r = readLabels(file, into); !r.ok()) return r;
    if (into.size() != set.count)
        return {Outcome::Problems, "\"" + file + "\" holds " + std::to_string(into.size()) +
                                       " labels for " + std::to_string(set.count) + " images"};
    return {};
}

std::string csvOf(const std::vector<ImagePair>& pairs, std::uint32_t imageBytes,
                  const std::vector<std::uint8_t>& labels,
                  const std::vector<std::uint8_t>& otherLabels) {
    const bool withLabels = !labels.empty();
    std::string text = withLabels ? "a,b,rms,label_a,label_b\n" : "a,b,rms\n";
    for (const ImagePair& p : pairs) {
        char rms[32];
        std::snprintf(rms, sizeof rms, "%.3f", p.rms(imageBytes));
        text += std::to_string(p.a) + "," + std::to_string(p.b) + "," + rms;
        if (withLabels) {
            text += "," + std::to_string(labels[p.a]) + ",";
            text += otherLabels.empty() ? "" : std::to_string(otherLabels[p.b]);
        }
        text += "\n";
    }
    return text;
}

// Says what was found: pairs, images involved, and pairs whose labels disagree.
std::string summary(const std::vector<ImagePair>& pairs, bool oneSet,
                    const std::vector<std::uint8_t>& labels,
                    const std::vector<std::uint8_t>& otherLabels) {
    std::set<std::uint64_t> involved;
    std::size_t disagree = 0;
    for (const ImagePair& p : pairs) {
        involved.insert(p.a);
        involved.insert((oneSet ? 0 : std::uint64_t{1} << 32) | p.b);
        if (!labels.empty() && !otherLabels.empty() && labels[p.a] != otherLabels[p.b]) ++disagree;
    }
    std::string said = std::to_string(pairs.size()) + " pairs found, " +
                       std::to_string(involved.size()) + " images involved";
    if (!labels.empty() && !otherLabels.empty())
        said += ", " + std::to_string(disagree) + " pairs disagree on the label";
    return said;
}

Result write(const std::string& path, std::string_view text) {
    OutputFile file(path);
    file.write(text);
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
        "(=N identical, ~N near) with \"Try to load info\" checked.");
    const QCommandLineOption force("force", forceHelp("FILE, OUT.png and side file"));
    for (const auto* o :
         {&near, &labels, &otherLabels, &csv, &montage, &count, &scale, &sidefile, &force})
        parser.addOption(*o);
    if (const auto done = parseCommand(parser, "dups",
                                       "Finds identical and near images within IMAGES, or "
                                       "between IMAGES and OTHER, exactly. Exit 0 when none "
                                       "are found, 1 when some are.",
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

    OutputPlan plan(parser.isSet(force));
    for (const auto& input : {std::optional(in.images), in.other, in.labels, in.otherLabels})
        if (input) plan.addInput(*input);
    const std::string side = SideFileName(in.images);
    if (parser.isSet(csv)) plan.addOutput(path(parser.value(csv)));
    if (parser.isSet(montage)) plan.addOutput(path(parser.value(montage)));
    if (parser.isSet(sidefile)) plan.addOutput(side);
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
    HeldImages images, other;
    if (Result r = holdImages(*imagesStream, in.images, images); !r.ok()) return report(r);
    if (in.other)
        if (Result r = holdImages(*otherStream, *in.other, other); !r.ok()) return report(r);
    const HeldImages& second = in.other ? other : images;
    std::vector<std::uint8_t> firstLabels, secondLabels;
    if (in.labels)
        if (Result r = labelsOf(*in.labels, images, firstLabels); !r.ok()) return report(r);
    if (in.otherLabels)
        if (Result r = labelsOf(*in.otherLabels, other, secondLabels); !r.ok()) return report(r);
    if (!in.other) secondLabels = firstLabels;

    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<ImagePair> pairs =
        findPairs(images, in.other ? &other : nullptr, radius, threads);
    if (parser.isSet(csv))
        if (Result r = write(path(parser.value(csv)),
                             csvOf(pairs, images.imageBytes, firstLabels, secondLabels));
            !r.ok())
            return report(r);
    if (parser.isSet(sidefile))
        if (Result r = write(side, partnerInfoFile(pairs, images.count, !in.other)); !r.ok())
            return report(r);
    if (parser.isSet(montage)) {
        PairSheetJob job{.images = &images,
                         .other = &second,
                         .pairs = pairs,
                         .labels = firstLabels.empty() ? nullptr : &firstLabels,
                         .otherLabels = secondLabels.empty() ? nullptr : &secondLabels,
                         .count = static_cast<std::uint32_t>(pairsDrawn),
                         .options = {.scale = drawScale}};
        PairSheet sheet;
        if (Result r = drawPairSheet(job, bitmapCanvas, sheet); !r.ok()) return report(r);
        std::vector<std::uint8_t> png;
        std::string error;
        if (!encodePng(pictureOf(sheet.sheet), png, error))
            return report({Outcome::Unwritable, "cannot encode the montage: " + error});
        OutputFile file(path(parser.value(montage)));
        file.write(png);
        if (Result r = file.commit(); !r.ok()) return report(r);
    }
    printOut(summary(pairs, !in.other, firstLabels, secondLabels));
    return pairs.empty() ? kDone : kProblems;
}

}  // namespace tesselo::cli
