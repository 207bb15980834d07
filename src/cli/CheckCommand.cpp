// tesselo-cli check IMAGES [--labels LABELS]: exit 0 when sound, 1 with every problem.
#include "basics/Text.h"
#include "cli/Cli.h"
#include "sets/FileFacts.h"

namespace tesselo::cli {
namespace {

// Judges a set, and its labels when given, and prints either one line saying it is sound or a line
// for each problem. Both files are inspected first; a file that cannot be inspected ends the
// command with that failure's code. The problems within each file come from its facts, while those
// between the two are worked out here by comparing signature and announced counts.
std::vector<std::string> labelProblems(const FileFacts& images, const FileFacts& labels) {
    std::vector<std::string> problems;
    // The counts are compared just for a real label file, and when the images have a size. 10000
    // labels beside 60000 images give "it announces 10000 labels for 60000 images".
    if (!labels.isLabels()) {
        problems.push_back("this is not a label file: its signature is " +
                           hexNumber(labels.signature()) + ", not 0x801");
    } else if (images.itemBytes > 0 && labels.announcedItems != images.announcedItems) {
        problems.push_back("it announces " + std::to_string(labels.announcedItems) +
                           " labels for " + std::to_string(images.announcedItems) + " images");
    }
    return problems;
}

struct CheckOptions {
    std::string images;
    std::optional<std::string> labels;
};

void setupCheck(CLI::App& app, CheckOptions& o) {
    addArgument(app, "IMAGES", o.images, "The image set: IDX, plain, .gz or .xz.");
    addLabels(app, o.labels);
}

// Every problem of the set and its labels, each after the file it is in.
std::vector<std::string> problemLines(const FileFacts& images, const FileFacts* labels) {
    std::vector<std::string> lines;
    if (images.isLabels())
        lines.push_back(images.file +
                        ": this is a label file (0x801), not an image set; give "
                        "it with --labels");
    for (const std::string& problem : images.problems)
        lines.push_back(images.file + ": " + problem);
    // Null when no labels were asked for; the set is then judged alone.
    if (labels) {
        for (const std::string& problem : labels->problems)
            lines.push_back(labels->file + ": " + problem);
        for (const std::string& problem : labelProblems(images, *labels))
            lines.push_back(labels->file + ": " + problem);
    }
    return lines;
}

int runCheck(CheckOptions& o) {
    int exit = kDone;
    std::optional<FileFacts> images, labels;
    if (Result<FileFacts> r = inspect(o.images); r.ok())
        images = std::move(*r);
    else
        exit = report(r.error());
    // Inspected even when the images failed, so one run reports both files. If both fail, the exit
    // code is that of the labels.
    if (o.labels) {
        if (Result<FileFacts> r = inspect(*o.labels); r.ok())
            labels = std::move(*r);
        else
            exit = report(r.error());
    }
    // Past this point the images hold a value, and so do the labels if they were given, which the
    // dereferences below rely on.
    if (exit != kDone) return exit;
    const std::vector<std::string> lines = problemLines(*images, labels ? &*labels : nullptr);
    if (lines.empty()) {
        printOut(images->file + ": sound" + (labels ? ", with " + labels->file : ""));
        return kDone;
    }
    for (const std::string& line : lines) printOut(line);
    return kProblems;
}

}  // namespace

Command checkCommand() {
    return commandOf<CheckOptions>(
        "check", "whether a set (and its labels) is sound; every problem, one a line",
        "Checks a set, and its labels: exit 0 when sound, 1 listing every problem.", setupCheck,
        runCheck);
}

}  // namespace tesselo::cli
