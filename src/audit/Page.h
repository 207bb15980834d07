// The page as one HTML text: its look (light, dark and print), the verdicts with links to
// their sections, then each section in the order a reader asks its questions.
#pragma once

#include "audit/AuditJob.h"
#include "audit/Findings.h"
#include "basics/Result.h"
#include "display/RenderCell.h"
#include "sheets/SheetFile.h"

#include <string>
#include <string_view>

namespace tesselo {

// How every page of ours starts, up to its generator's name: --force replaces a file only
// when it starts so.
inline constexpr std::string_view kPageOpening =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"tesselo-cli audit";

Result<std::string> writePage(const AuditJob& job, const AuditFindings& findings,
                              const CanvasFor& canvasFor, const PngEncoder& encode);

}  // namespace tesselo
