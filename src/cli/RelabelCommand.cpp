// tesselo-cli relabel LABELS -o OUT --set CSV [--column NAME] [--names SOURCE] [--force]: a
// new label file with the labels the CSV lists changed. Exit 0 when OUT is written.
#include "cli/Cli.h"
#include "labelling/Relabel.h"

namespace tesselo::cli {
namespace {

// Writes a changed copy of a label file from a CSV of new labels. Parsing fills the RelabelJob
// directly, except for the two required paths, which stay optional until the run function has
// checked them and copies them in. The names are owned here and the job only points to them, so
// the options must live until the summary has been made.
struct RelabelOptions {
    RelabelJob job{};
    std::optional<std::string> out;
    std::optional<std::string> changes;
    std::optional<ClassNames> names{};
};

void setupRelabel(CLI::App& app, RelabelOptions& o) {
    addArgument(app, "LABELS", o.job.labels,
                "The label file (0x801 or QMNIST's), plain, .gz or .xz.");
    addValue(app, "-o,--output", o.out, "OUT",
             "The label file to write, plain, of the kind and byte order of LABELS; never "
             "LABELS itself.");
    addValue(app, "--set", o.changes, "CSV",
             "The new labels: a CSV with a header line, the image number in the column "
             "\"index\" and its label in the column --column names.");
    addValue(app, "--column", o.job.column, "NAME",
             "The CSV's column of the new labels (default: label; \"predicted\" for the rows of "
             "knn --suspects).");
    addNames(app, o.job.namesFile,
             "Labels may be given by name (in any case, or in its folder form), read as --class "
             "reads them (a number is a label number), and the summary names them.");
    addForce(app, o.job.force, "OUT");
}

int runRelabel(RelabelOptions& o) {
    // The parser does not enforce the two required options; both are checked here because they are
    // dereferenced below.
    if (!o.out) return usageError("relabel", "-o OUT is required");
    if (!o.changes) return usageError("relabel", "--set CSV is required");
    // Catches a column given as an empty text, before any file is read.
    if (o.job.column.empty()) return usageError("relabel", "--column takes a name");
    o.job.out = *o.out;
    o.job.changes = *o.changes;  // the column is matched as the bytes given
    // On success the names, or their absence, move into o.names, which outlives this block; the
    // local result ends with the if statement.
    if (Result<std::optional<ClassNames>> names = readNames(o.job.namesFile); names.ok())
        o.names = std::move(*names);
    else
        return report(names.error());
    // Null when no names were given. Set after the move, since the pointer must refer to the value
    // that stays in o.names.
    o.job.names = o.names ? &*o.names : nullptr;
    const Result<Relabelled> done = relabel(o.job);
    if (!done.ok()) return report(done.error());
    // The summary takes the job as well as the result, so the job and the names it points to are
    // still in use after relabel has returned.
    printOut(relabelSummary(o.job, *done));
    return kDone;
}

}  // namespace

Command relabelCommand() {
    return commandOf<RelabelOptions>(
        "relabel", "a label file with the labels a CSV lists changed",
        "Writes a new label file with the labels the CSV lists changed; every other label (and "
        "of QMNIST's extended files, every other column) stays. An image number that is no "
        "image, a label past 255 and two labels for one image are refused, naming the line, "
        "and nothing is written. Says how many labels changed, from which class to which.",
        setupRelabel, runRelabel);
}

}  // namespace tesselo::cli
