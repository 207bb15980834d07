// tesselo-cli audit IMAGES [--labels L] [--against OTHER] [--other-labels OL] [--names SOURCE]
// -o PAGE.html [--near R] [-k K] [--count N] [--force] [--quiet]: one self-contained page
// about a set, or a test set against its training set. Exit 0 when every check passes, 1
// when one finds something.
#include "audit/Audit.h"
#include "basics/Text.h"
#include "canvas/BitmapCanvas.h"
#include "cli/Cli.h"
#include "options/ProgressLine.h"

#include <limits>
#include <thread>

namespace tesselo::cli {
namespace {

// Carries the audit command from its options to its exit code. Setup binds the command line
// straight into the job; the run then adds what comes from the environment and the machine,
// refuses what does not fit together, and hands the job over with the functions that draw text and
// encode pictures. The summary goes to standard output and the findings choose the exit code. The
// job points at the class names held beside it, so the options have to outlive the run.
struct AuditOptions {
    AuditJob job{};
    std::uint32_t k = 0;  // not given: 10, or as many as a small set has
    std::optional<ClassNames> names{};
    bool quiet = false;
};

void setupAudit(CLI::App& app, AuditOptions& o) {
    AuditJob& job = o.job;
    addArgument(app, "IMAGES", job.images, "The image set, plain, .gz or .xz.");
    addLabels(app, job.labels);
    addValue(app, "--against", job.against, "OTHER",
             "The training set: leaks between the sets, and each image's neighbours vote from "
             "OTHER; without it, the other images of IMAGES vote.");
    addValue(app, "--other-labels", job.otherLabels, "OTHER_LABELS",
             "The labels of OTHER; needed with --labels and --against.");
    addNames(app, job.namesFile, "Needs --labels: the page names the classes.");
    addValue(app, "-o,--output", job.page, "PAGE.html", "The page to write.");
    addDecimal(app, "--near", job.near, 0, 255, "R",
               "Near pairs within this RMS byte difference, 0 to 255 (default 5).");
    // The range starts at 1, which leaves 0 free to mean that -k was not given.
    addNumber(app, "-k", o.k, 1u, 100u, "K",
              "Neighbours of the vote, 1 to 100 (default 10, or as many as a smaller set has: "
              "the page says so).");
    addNumber(app, "--count", job.count, 1u, 1000u, "N",
              "Pictures of each section at most, 1 to 1000 (default 24); the page says how many "
              "more each list holds.");
    addForce(app, job.force, "page that audit wrote");
    addQuiet(app, o.quiet);
}

// The command line as given, for the page: each word quoted when it needs to be.
std::string commandLine(const std::vector<std::string>& words) {
    // The words must come without the program's and the command's names, since the line starts
    // with both.
    std::string line = "tesselo-cli audit";
    for (const std::string& word : words) line += " " + shellWord(word);
    return line;
}

int runAudit(AuditOptions& o) {
    AuditJob& job = o.job;
    const auto blockBytes = searchBlockBytes();
    // Empty means the setting is there but unusable; an unset one gives the default size.
    if (!blockBytes)
        return usageError("audit", "TESSELO_SEARCH_BLOCK_BYTES takes a whole number from 1");
    job.blockBytes = *blockBytes;
    // Without -k the job keeps its own k, and kGiven tells the audit that the number was not the
    // user's choice.
    job.kGiven = o.k != 0;
    if (job.kGiven) job.k = o.k;
    // hardware_concurrency may return 0 when the count is unknown, and the job needs at least one
    // thread.
    job.threads = std::max(1u, std::thread::hardware_concurrency());
    job.commandLine = commandLine(givenArguments());
    job.version = TESSELO_VERSION;
    // These two checks need no file, so a wrong command line is refused before the names or the
    // sets are read.
    if (job.page.empty()) return usageError("audit", "-o PAGE.html is required");
    if (job.namesFile && !job.labels) return usageError("audit", "--names needs --labels");
    // No --names is a success holding an empty optional; a names file that cannot be used ends the
    // run here.
    if (Result<std::optional<ClassNames>> names = readNames(job.namesFile); names.ok())
        o.names = std::move(*names);
    else
        return reportRefusal(names.error());
    // Taken after the move into the options, so that the pointer refers to the names that stay.
    job.names = o.names ? &*o.names : nullptr;
    if (const Result<Kernel> kernel = searchKernel(); kernel.ok())
        job.kernel = *kernel;
    else
        return reportRefusal(kernel.error());
    // The qualifier is needed: unqualified, the name would find this function, which takes the
    // options and not the job.
    const Result<AuditFindings> findings = withProgressLine(
        "audit", "steps", o.quiet, job.progress,
        [&] { return tesselo::runAudit(job, bitmapCanvas, pngEncoder("the page's pictures")); });
    // Exit 1 is kept for findings, so a failure goes through reportRefusal and not plain report.
    if (!findings.ok()) return reportRefusal(findings.error());
    printOut(auditSummary(job, *findings));
    return findings->anything() ? kProblems : kDone;
}

}  // namespace

Command auditCommand() {
    return commandOf<AuditOptions>(
        "audit", "one self-contained HTML page about a set and its findings",
        "Writes one HTML page about IMAGES, or about IMAGES (a test set) against OTHER (its "
        "training set): the verdict of each check, the files (size, SHA-256, header), the "
        "classes counted and drawn, the odd images (odd), the duplicates within each set and "
        "the leaks between them (dups --near R), the labels the neighbours' vote contradicts "
        "(knn -k K), and the commands that fix each finding. Every list the page counts can be "
        "saved from it as the CSV its finder writes. The page fetches nothing and runs no "
        "script. Exit 0 when every check passes, 1 when one finds something.",
        setupAudit, runAudit);
}

}  // namespace tesselo::cli
