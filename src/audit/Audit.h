// audit: one self-contained HTML page about a set, or a test set against its training set:
// the verdict of every finder, the files, the classes and what they look like, odd images,
// duplicates and leaks, the labels the neighbours contradict, and how to fix each finding.
// Each input is read once; the finders work on the held sets and the page is written from
// their findings.
#pragma once

#include "audit/AuditJob.h"
#include "audit/Findings.h"
#include "basics/Result.h"
#include "display/RenderCell.h"
#include "sheets/SheetFile.h"

#include <string>

namespace tesselo {

// Everything is checked before any finder runs: the outputs' plan, both headers, the label
// counts. Each input file is read once, each set held once for every finder and the page's
// pictures; the page is moved into place whole.
Result<AuditFindings> runAudit(const AuditJob& job, const CanvasFor& canvasFor,
                               const PngEncoder& encode);

// The verdicts in words, one a line, and the page written.
std::string auditSummary(const AuditJob& job, const AuditFindings& findings);

}  // namespace tesselo
