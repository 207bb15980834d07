// tesselo-cli labels IMAGES LABELS [--values CSV] [--force]: the statistic side file with
// which the viewer shows every image's label in its cell.
#include "cli/Cli.h"
#include "jobs/LabelsSideFile.h"
#include "jobs/SideFileRules.h"

namespace tesselo::cli {

int runLabels(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set whose side file is written.");
    parser.addPositionalArgument("LABELS", "Its 0x801 label file, plain, .gz or .xz.");
    const QCommandLineOption values("values",
                                    "A CSV of one row per image, up to 20 numeric columns (an "
                                    "optional header row): each column becomes a value line.",
                                    "CSV");
    const QCommandLineOption force("force", forceHelp("side file"));
    const QCommandLineOption names("names",
                                   "Class names, written after each label: the viewer lists "
                                   "them with a selected image's record. Names of more than 970 "
                                   "bytes are refused.",
                                   "SOURCE");
    parser.addOption(names);
    parser.addOption(values);
    parser.addOption(force);
    if (const auto done = parseCommand(parser, "labels",
                                       "Writes the statistic side file of IMAGES (its file name "
                                       "with the last three characters replaced by \"txt\", in "
                                       "its folder; a file name of 3 characters or fewer is "
                                       "refused, and so is a compressed IMAGES, whose side file "
                                       "the viewer would never read): with "
                                       "\"Try to load statistic\" checked, the viewer shows each "
                                       "image's label in its cell.",
                                       arguments, 2, 2))
        return *done;
    const QStringList positional = parser.positionalArguments();
    LabelsJob job;
    job.images = path(positional[0]);
    job.labels = path(positional[1]);
    if (parser.isSet(values)) job.valuesCsv = path(parser.value(values));
    job.force = parser.isSet(force);
    std::string sideFile;
    if (Result r = sideFileBeside(job.images, sideFile); !r.ok()) return report(r);
    if (Result r = refuseCompressedSet(job.images, sideFile); !r.ok()) return report(r);
    ClassNames classNames;  // read first: a names problem is said before any work
    if (const auto failed = readNames(parser, names, classNames)) return *failed;
    if (parser.isSet(names)) {
        job.names = path(parser.value(names));
        job.namesRead = std::move(classNames);
    }
    Result result = writeLabelsSideFile(job, sideFile);
    if (result.outcome == Outcome::Done) printOut("wrote " + sideFile);
    if (result.outcome == Outcome::Problems) result.message += "; nothing was written";
    return report(result);
}

}  // namespace tesselo::cli
