// tesselo-cli check IMAGES [--labels LABELS]: exit 0 when sound, 1 with every problem.
#include "basics/Text.h"
#include "cli/Cli.h"
#include "sets/FileFacts.h"

namespace tesselo::cli {
namespace {

std::vector<std::string> labelProblems(const FileFacts& images, const FileFacts& labels) {
    std::vector<std::string> problems;
    if (!labels.isLabels()) {
        problems.push_back("this is not a label file: its signature is " +
                           hexNumber(labels.signature) + ", not 0x801");
    } else if (images.itemBytes > 0 && labels.announcedItems != images.announcedItems) {
        problems.push_back("it announces " + std::to_string(labels.announcedItems) +
                           " labels for " + std::to_string(images.announcedItems) + " images");
    }
    return problems;
}

}  // namespace

int runCheck(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument("IMAGES", "The image set: IDX, plain, .gz or .xz.");
    const QCommandLineOption labelsOption("labels", "Its 0x801 label file.", "LABELS");
    parser.addOption(labelsOption);
    if (const auto done = parseCommand(parser, "check",
                                       "Checks a set, and its labels: exit 0 when sound, 1 listing "
                                       "every problem.",
                                       arguments, 1, 1))
        return *done;
    int exit = kDone;
    const auto images = inspected(path(parser.positionalArguments().front()), exit);
    std::optional<FileFacts> labels;
    if (parser.isSet(labelsOption)) labels = inspected(path(parser.value(labelsOption)), exit);
    if (exit != kDone) return exit;

    std::vector<std::string> lines;
    if (images->isLabels())
        lines.push_back(images->file +
                        ": this is a label file (0x801), not an image set; give "
                        "it with --labels");
    for (const std::string& problem : images->problems)
        lines.push_back(images->file + ": " + problem);
    if (labels) {
        for (const std::string& problem : labels->problems)
            lines.push_back(labels->file + ": " + problem);
        for (const std::string& problem : labelProblems(*images, *labels))
            lines.push_back(labels->file + ": " + problem);
    }
    if (lines.empty()) {
        printOut(images->file + ": sound" + (labels ? ", with " + labels->file : ""));
        return kDone;
    }
    for (const std::string& line : lines) printOut(line);
    return kProblems;
}

}  // namespace tesselo::cli
