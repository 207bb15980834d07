// odd: the images a curator looks at first, each flagged by a check with its measure: blank,
// faint, inverted, off-centre and outlier (the rules are in Measures.h). What is found goes
// out as a CSV, a drop list for subset --drop and a sheet of the flagged images.
#pragma once

#include "basics/Result.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "files/Progress.h"
#include "odd/OddFinder.h"
#include "sets/ClassNames.h"
#include "sheets/SheetFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

struct OddJob {
    std::string images{};
    std::optional<std::string> labels{};     // the classes; without them, one class
    std::optional<std::string> namesFile{};  // read by the caller into `names`
    const ClassNames* names = nullptr;
    std::optional<std::string> csv{};       // index,check,value
    std::optional<std::string> dropList{};  // every flagged image, once
    std::optional<std::string> montage{};   // PNG: the flagged images by check
    std::uint32_t count = 10;               // images drawn of each check at most
    DisplayOptions options{.scale = 2};
    bool force = false;
    Progress progress{};  // images measured, over both passes
};

// Inputs and outputs are checked first (the outputs' plan, the header, the labels' count,
// the montage's cell), then IMAGES is read twice: once for the set's background and the
// classes' average images, once for the measures. A montage reads the images it draws a
// third time. Every output is written whole, and all are moved into place together.
Result<OddFindings> findOdd(const OddJob& job, const CanvasFor& canvasFor,
                            const PngEncoder& encode);

// What was found, in words: how many images each check flagged, by class with labels, and
// the files written.
std::string oddSummary(const OddJob& job, const OddFindings& findings);

}  // namespace tesselo
