// tesselo-cli montage IMAGES -o OUT.png [--cols N] [--scale S] [--first K] [--count N]
// [--invert] [--rgb] [--labels LABELS]: a contact sheet drawn by the viewer's renderer.
#include "basics/Text.h"
#include "canvas/BitmapCanvas.h"
#include "canvas/QtImage.h"
#include "cli/Cli.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "imageio/Pictures.h"
#include "options/ProgressLine.h"
#include "sheets/Montage.h"

namespace tesselo::cli {
namespace {

std::optional<int> number(const QCommandLineParser& parser, const QCommandLineOption& option,
                          int low, int high) {
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

int runMontage(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set, plain, .gz or .xz.");
    const QCommandLineOption out({"o", "output"}, "The PNG to write.", "OUT.png");
    const QCommandLineOption cols("cols", "Columns (default 30).", "N", "30");
    const QCommandLineOption scale("scale", "Scale 1 to 6 (default 1).", "S", "1");
    const QCommandLineOption first("first", "The first image (default 0).", "K", "0");
    const QCommandLineOption count("count",
                                   "How many images (default: all that fit in 8192 x 8192).", "N");
    const QCommandLineOption invert("invert", "Inverted, as \"Invert colors\".");
    const QCommandLineOption rgb("rgb", "Three planes combined, as \"RGB combine\".");
    const QCommandLineOption labels("labels", "Draws each image's label, as the grid does.",
                                    "LABELS");
    const QCommandLineOption force("force", forceHelp("OUT.png"));
    const QCommandLineOption transpose = transposeOption();
    const QCommandLineOption quiet = quietOption();
    const QCommandLineOption names(
        "names",
        "With --labels, class names (a text file, an EMNIST mapping, or the built-in digits "
        "or fashion-mnist; ./digits names a file): "
        "a name stands under its cell where it fits the cell's width at that scale; where it "
        "does not, the label's number stays beside the image.",
        "SOURCE");
    const QCommandLineOption caption("caption", "A line of text at the top of the sheet.", "TEXT");
    for (const auto* o : {&out, &cols, &scale, &first, &count, &invert, &rgb, &labels, &force,
                          &transpose, &quiet, &names, &caption})
        parser.addOption(*o);
    if (const auto done = parseCommand(parser, "montage",
                                       "Draws a contact sheet: each cell as the viewer's grid "
                                       "shows it, with the grid's lines between the cells.",
                                       arguments, 1, 1))
        return *done;
    if (!parser.isSet(out)) return usageError("montage", "-o OUT.png is required");
    const auto columns = number(parser, cols, 1, 8192);
    const auto s = number(parser, scale, 1, 6);
    const auto from = number(parser, first, 0, INT_MAX);
    const auto how =
        parser.isSet(count) ? number(parser, count, 1, INT_MAX) : std::optional<int>(0);
    if (!columns || !s || !from || !how)
        return usageError("montage",
                          "--cols, --scale (1-6), --first and --count take whole numbers");
    MontageJob job;
    job.images = path(parser.positionalArguments().front());
    if (parser.isSet(labels)) job.labels = path(parser.value(labels));
    job.first = static_cast<std::uint32_t>(*from);
    if (parser.isSet(count)) job.count = static_cast<std::uint32_t>(*how);
    job.columns = *columns;
    job.transpose = parser.isSet(transpose);
    if (parser.isSet(names)) {
        if (!job.labels) return usageError("montage", "--names needs --labels");
        job.names.emplace();
        if (const auto failed = readNames(parser, names, *job.names)) return *failed;
    }
    if (parser.isSet(caption)) job.caption = path(parser.value(caption));
    ProgressLine line("montage", "images", parser.isSet(quiet));
    job.progress = [&line](std::uint64_t done, std::uint64_t total) { line(done, total); };
    job.options = {.scale = *s, .rgbCombine = parser.isSet(rgb), .invert = parser.isSet(invert)};
    const std::string png = path(parser.value(out));
    OutputPlan plan(parser.isSet(force));
    plan.addInput(job.images);
    if (job.labels) plan.addInput(*job.labels);
    if (parser.isSet(names)) plan.addInput(path(parser.value(names)));
    plan.addOutput(png);
    if (Result r = plan.check(); !r.ok()) return report(r);
    Montage montage;
    const Result composed = composeMontage(job, bitmapCanvas, montage);
    line.finish();
    if (!composed.ok()) return report(composed);
    std::vector<std::uint8_t> encoded;
    if (Result r = encodePng(wrapAsQImage(montage.sheet), encoded); !r.ok())
        return report({r.outcome, "cannot encode \"" + png + "\": " + r.message});
    OutputFile file(png);
    file.write(encoded);
    if (Result r = file.commit(); !r.ok()) return report(r);
    std::string said = counted(montage.drawn, "image", "images") + " drawn into " + png;
    if (montage.leftOut > 0)
        said += "; " + std::to_string(montage.leftOut) +
                " more were left out to stay within 8192 x 8192 pixels";
    if (2 * montage.namesCut > montage.named)
        said += "; " + std::to_string(montage.namesCut) + " of " +
                counted(montage.named, "name", "names") + " did not fit their cells at scale " +
                std::to_string(*s) +
                (montage.namesFitFrom
                     ? ": they fit from --scale " + std::to_string(*montage.namesFitFrom)
                     : ": the widest fit no scale up to 6");
    printOut(said);
    return kDone;
}

}  // namespace tesselo::cli
