// The page as one HTML text: its look (light, dark and print), the verdicts with links to
// their sections, then each section in the order a reader asks its questions.
#pragma once

#include "audit/Findings.h"
#include "basics/Result.h"
#include "display/RenderCell.h"
#include "sheets/SheetFile.h"

#include <string>

namespace tesselo {

struct AuditJob;

Result writePage(const AuditJob& job, const AuditFindings& findings, const CanvasFor& canvasFor,
                 const PngEncoder& encode, std::string& page);

}  // namespace tesselo
