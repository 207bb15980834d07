// dups: identical and near pairs within a set or between two, and what a curator takes from
// them: a CSV of the pairs, the closest drawn side by side, each image's closest partner as
// an info side file or a values CSV, and the images to drop so that no pair is left.
#pragma once

#include "basics/Result.h"
#include "compressed/ByteSource.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "dups/PairReports.h"
#include "dups/PairSearch.h"
#include "sets/ClassNames.h"
#include "sheets/SheetFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesselo {

struct DupsJob {
    std::string images{};
    std::optional<std::string> other{};  // pairs between the two sets; none: within `images`
    std::optional<std::string> labels{};
    std::optional<std::string> otherLabels{};  // of `other`
    std::optional<std::string> namesFile{};    // read by the caller into `names`
    const ClassNames* names = nullptr;
    std::optional<std::string> csv{};        // one row a pair
    std::optional<std::string> montage{};    // PNG: the closest pairs side by side
    std::optional<std::string> sideFile{};   // the info side file of `images`
    std::optional<std::string> valuesOut{};  // CSV: each image's closest partner
    std::optional<std::string> dropList{};   // the images to drop
    std::uint32_t count = 50;                // pairs drawn at most
    DisplayOptions options{.scale = 2};
    bool force = false;
    PairSearch search{};
};

struct DupsFindings {
    std::uint64_t pairs = 0;
    std::string summary{};  // what was found and the files written, in words
};

// Everything is checked before the search: a side file that holds labels, the outputs'
// plan, both headers and the label counts. `images` is the set `job.images` as the command
// opened it, inspected here.
Result<DupsFindings> findDups(const DupsJob& job, OpenedSource images, const CanvasFor& canvasFor,
                              const PngEncoder& encode);

// What was found, in words: pairs, images involved, and with labels the pairs whose labels
// disagree, by the classes they disagree on when named; with pairs, which file a and b are
// images of.
std::string dupsSummary(const DupsJob& job, const PairCounts& counts, bool withLabels);

}  // namespace tesselo
