// audit: one self-contained HTML page about a set, or a test set against its training set:
// the verdict of every finder, the files, the classes and what they look like, odd images,
// duplicates and leaks, the labels the neighbours contradict, and how to fix each finding.
// The finders' own jobs do the finding; the page only reads their results and draws them.
#pragma once

#include "audit/Findings.h"
#include "basics/Result.h"
#include "display/RenderCell.h"
#include "files/Progress.h"
#include "measure/Kernels.h"
#include "sets/ClassNames.h"
#include "sheets/SheetFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesselo {

struct AuditJob {
    std::string images{};
    std::optional<std::string> labels{};
    std::optional<std::string> against{};      // OTHER: the training set
    std::optional<std::string> otherLabels{};  // of OTHER; needed with --labels and OTHER
    std::optional<std::string> namesFile{};    // read by the caller into `names`
    const ClassNames* names = nullptr;
    std::string page{};
    double near = 5;               // RMS of the near pairs
    std::uint32_t k = 10;          // neighbours of the vote
    std::uint32_t count = 24;      // pictures of each section at most
    bool force = false;            // replaces a page audit made earlier, nothing else
    unsigned threads = 2;          // of the searches
    Kernel kernel = bestKernel();  // measures what the searches' bounds leave
    std::uint64_t blockBytes = std::uint64_t{64} << 20;  // of OTHER, read at a time
    std::string commandLine{};                           // as given, shown on the page
    std::string version{};
    Progress progress{};  // steps done of all
};

// Everything is checked before any finder runs: the outputs' plan, both headers, the label
// counts. Each set is held once for the page's pictures; the finders write their CSVs into a
// folder of the command's own beside the page, removed at the end, and the page is moved into
// place whole.
Result<AuditFindings> runAudit(const AuditJob& job, const CanvasFor& canvasFor,
                               const PngEncoder& encode);

// The verdicts in words, one a line, and the page written.
std::string auditSummary(const AuditJob& job, const AuditFindings& findings);

}  // namespace tesselo
