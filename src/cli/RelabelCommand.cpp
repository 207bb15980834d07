// tesselo-cli relabel LABELS -o OUT --set CSV [--column NAME] [--names SOURCE] [--force]: a
// new label file with the labels the CSV lists changed. Exit 0 when OUT is written.
#include "cli/Cli.h"
#include "jobs/Relabel.h"

namespace tesselo::cli {
namespace {

struct RelabelOptions {
    RelabelJob job{};
    ClassNames names{};
};

// relabel's options, declared once and read after parsing.
struct RelabelSetup {
    QCommandLineParser parser;
    QCommandLineOption out{{"o", "output"},
                           "The label file to write, plain, of the kind and byte order of "
                           "LABELS; never LABELS itself.",
                           "OUT"};
    QCommandLineOption set{"set",
                           "The new labels: a CSV with a header line, the image number in the "
                           "column \"index\" and its label in the column --column names.",
                           "CSV"};
    QCommandLineOption column{"column",
                              "The CSV's column of the new labels (default: label; "
                              "\"predicted\" for the rows of knn --suspects).",
                              "NAME", "label"};
    QCommandLineOption names{"names",
                             "Class names, so that labels may be given by name (in any case, "
                             "or in its folder form) and the summary names them: a text file, "
                             "an EMNIST mapping, digits or fashion-mnist.",
                             "SOURCE"};
    QCommandLineOption force{"force", forceHelp("OUT")};

    RelabelSetup() {
        parser.addPositionalArgument("LABELS",
                                     "The label file (0x801 or QMNIST's), plain, .gz "
                                     "or .xz.");
        for (const auto* o : {&out, &set, &column, &names, &force}) parser.addOption(*o);
    }
};

// The options' text as values; a usage error's exit code when it does not make sense.
std::optional<int> bind(const RelabelSetup& s, RelabelOptions& o) {
    const QCommandLineParser& p = s.parser;
    if (!p.isSet(s.out)) return usageError("relabel", "-o OUT is required");
    if (!p.isSet(s.set)) return usageError("relabel", "--set CSV is required");
    if (p.value(s.column).isEmpty()) return usageError("relabel", "--column takes a name");
    RelabelJob& job = o.job;
    job.labels = path(p.positionalArguments().front());
    job.out = path(p.value(s.out));
    job.changes = path(p.value(s.set));
    job.column = path(p.value(s.column));  // matched as the bytes given
    if (p.isSet(s.names)) job.namesFile = path(p.value(s.names));
    job.force = p.isSet(s.force);
    return std::nullopt;
}

int run(RelabelOptions& o) {
    if (o.job.namesFile) {
        if (Result r = readClassNames(*o.job.namesFile, o.names); !r.ok()) return report(r);
        o.job.names = &o.names;
    }
    Relabelled done;
    if (Result r = relabel(o.job, done); !r.ok()) return report(r);
    printOut(relabelSummary(o.job, done));
    return kDone;
}

}  // namespace

int runRelabel(const QStringList& arguments) {
    RelabelSetup setup;
    if (const auto done = parseCommand(
            setup.parser, "relabel",
            "Writes a new label file with the labels the CSV lists changed; every other label "
            "(and of QMNIST's extended files, every other column) stays. An image number "
            "that is no image, a label past 255 and two labels for one image are refused, "
            "naming the line, and nothing is written. Says how many labels changed, from "
            "which class to which.",
            arguments, 1, 1))
        return *done;
    RelabelOptions options;
    if (const auto failed = bind(setup, options)) return *failed;
    return run(options);
}

}  // namespace tesselo::cli
