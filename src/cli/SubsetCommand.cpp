// tesselo-cli subset IMAGES -o OUT.idx [--labels L --labels-out OL] [--indices-out FILE]
// [selection]: the chosen images, in the input's byte order and signature, and their labels
// and original numbers in step.
#include "cli/Cli.h"
#include "cli/SelectionOptions.h"
#include "copies/Subset.h"
#include "options/ProgressLine.h"

namespace tesselo::cli {

namespace {

// Writes the chosen images as a new set, optionally with their labels and original numbers. The
// shared SelectionOptions declares and reads the choosing options, and this command adds the paths
// and the rules that tie them together. The names are read first because the selection may need
// them to resolve classes; the checks on labels follow, and writeSubset runs last with the
// finished job.
struct SubsetOptions {
    std::string images;
    std::optional<std::string> out;
    std::optional<std::string> labels;
    std::optional<std::string> labelsOut;
    std::optional<std::string> indicesOut;
    std::optional<std::string> names;
    SelectionOptions selection;
    bool force = false;
    bool transpose = false;
    bool quiet = false;
};

void setupSubset(CLI::App& app, SubsetOptions& o) {
    addArgument(app, "IMAGES", o.images, "The image set, plain, .gz or .xz.");
    addNames(app, o.names, "--class takes them.");
    addTranspose(app, o.transpose);
    addQuiet(app, o.quiet);
    addValue(app, "-o,--output", o.out, "OUT.idx", "The set to write.");
    addLabels(app, o.labels);
    addValue(app, "--labels-out", o.labelsOut, "OUT_LABELS", "Where the chosen labels go.");
    addValue(app, "--indices-out", o.indicesOut, "FILE",
             "The number in IMAGES of every image written, one a line: line N+1 is image N's.");
    addForce(app, o.force, "OUT.idx, OUT_LABELS and FILE");
    // Declares the shared options on the same parser, bound to o.selection, so o must stay in
    // place until they have been read.
    o.selection.setup(app);
}

int runSubset(SubsetOptions& o) {
    if (!o.out) return usageError("subset", "-o OUT.idx is required");
    SubsetJob job{.images = o.images,
                  .out = *o.out,
                  .labels = o.labels,
                  .labelsOut = o.labelsOut,
                  .indicesOut = o.indicesOut};
    const Result<std::optional<ClassNames>> names = readNames(o.names);
    if (!names.ok()) return report(names.error());
    // Two steps of dereferencing: the first opens the Result, the second the optional inside it.
    // The pointer refers to the local names, which last until the function returns.
    const ClassNames* named = *names ? &**names : nullptr;
    // Any failure to read the selection is reported as a usage error of subset, whatever outcome
    // the result carries.
    if (Result<Selection> chosen = o.selection.read(named); chosen.ok())
        job.selection = std::move(*chosen);
    else
        return usageError("subset", chosen.error().message);
    // Has to follow the reading of the selection, because job.selection.classes is filled only
    // there. Classes are chosen by label, so without a label file there is nothing to compare them
    // with.
    if (job.selection.classes && !job.labels) return usageError("subset", "--class needs --labels");
    if (job.labelsOut && !job.labels) return usageError("subset", "--labels-out needs --labels");
    job.force = o.force;
    job.transpose = o.transpose;
    // Passes on the names source as given; the names already read served only to resolve --class.
    job.names = o.names;
    // job.progress is shared: the progress line is given the same object that writeSubset reaches
    // through job.
    const Result<void> result = withProgressLine("subset", "images", o.quiet, job.progress,
                                                 [&] { return writeSubset(job); });
    return report(result);
}

}  // namespace

Command subsetCommand() {
    return commandOf<SubsetOptions>(
        "subset", "the chosen images (and labels) as a new set",
        "Writes the chosen images as a new set, in ascending order or in the order --indices "
        "lists them.",
        setupSubset, runSubset);
}

}  // namespace tesselo::cli
