// tesselo-cli subset IMAGES -o OUT.idx [--labels L --labels-out OL] [--indices-out FILE]
// [selection]: the chosen images, in the input's byte order and signature, and their labels
// and original numbers in step.
#include "cli/Cli.h"
#include "cli/SelectionOptions.h"
#include "jobs/Subset.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

int runSubset(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set, plain, .gz or .xz.");
    const QCommandLineOption out({"o", "output"}, "The set to write.", "OUT.idx");
    const QCommandLineOption labels("labels", "The set's 0x801 label file.", "LABELS");
    const QCommandLineOption labelsOut("labels-out", "Where the chosen labels go.", "OUT_LABELS");
    const QCommandLineOption indicesOut(
        "indices-out",
        "The number in IMAGES of every image written, one a line: line N+1 is image N's.", "FILE");
    const QCommandLineOption force("force", forceHelp("OUT.idx, OUT_LABELS and FILE"));
    const QCommandLineOption namesOption(
        "names",
        "Class names, so that --class takes names: a text file, an EMNIST mapping, "
        "the built-in digits or fashion-mnist (./digits names a file).",
        "SOURCE");
    parser.addOption(namesOption);
    const QCommandLineOption transpose = transposeOption();
    parser.addOption(transpose);
    const QCommandLineOption quiet = quietOption();
    parser.addOption(quiet);
    const SelectionOptions selection;
    for (const auto* o : {&out, &labels, &labelsOut, &indicesOut, &force}) parser.addOption(*o);
    selection.addTo(parser);
    if (const auto done =
            parseCommand(parser, "subset",
                         "Writes the chosen images as a new set, in ascending order or in the "
                         "order --indices lists them.",
                         arguments, 1, 1))
        return *done;
    if (!parser.isSet(out)) return usageError("subset", "-o OUT.idx is required");
    SubsetJob job;
    job.images = path(parser.positionalArguments().front());
    job.out = path(parser.value(out));
    if (parser.isSet(labels)) job.labels = path(parser.value(labels));
    if (parser.isSet(labelsOut)) job.labelsOut = path(parser.value(labelsOut));
    if (parser.isSet(indicesOut)) job.indicesOut = path(parser.value(indicesOut));
    ClassNames names;
    if (const auto failed = readNames(parser, namesOption, names)) return *failed;
    std::string error;
    const auto chosen = selection.read(parser, error, parser.isSet(namesOption) ? &names : nullptr);
    if (!chosen) return usageError("subset", error);
    if (chosen->classes && !job.labels) return usageError("subset", "--class needs --labels");
    if (job.labelsOut && !job.labels) return usageError("subset", "--labels-out needs --labels");
    job.selection = *chosen;
    job.force = parser.isSet(force);
    job.transpose = parser.isSet(transpose);
    if (parser.isSet(namesOption)) job.names = path(parser.value(namesOption));
    ProgressLine line("subset", "images", parser.isSet(quiet));
    job.progress = [&line](std::uint64_t done, std::uint64_t total) { line(done, total); };
    const Result result = writeSubset(job);
    line.finish();
    return report(result);
}

}  // namespace tesselo::cli
