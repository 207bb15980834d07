// knn: every image's nearest neighbours in a second set (or its own, leaving it out), the
// vote of their labels, and what a curator looks at next: the images whose label the vote
// contradicts, as a CSV and a sheet, and the vote per image for the viewer's side file.
#pragma once

#include "basics/Bitmap.h"
#include "basics/Result.h"
#include "display/DisplayOptions.h"
#include "display/RenderCell.h"
#include "knn/Predictions.h"
#include "sets/ClassNames.h"
#include "sheets/SheetFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

struct KnnJob {
    std::string images{};
    std::optional<std::string> against{};  // the neighbours' set; none: `images` itself
    std::optional<std::string> labels{};
    std::optional<std::string> otherLabels{};  // of `against`; without it `labels` serve both
    std::optional<std::string> namesFile{};    // read by the caller into `names`
    const ClassNames* names = nullptr;
    std::optional<std::string> neighbours{};  // CSV: each image's neighbours and distances
    std::optional<std::string> suspects{};    // CSV: the images the vote contradicts
    std::optional<std::string> valuesOut{};   // CSV: the vote per image, for labels --values
    std::optional<std::string> montage{};     // PNG: the suspects beside their neighbours
    // The neighbours of an earlier --neighbours run, voted on again instead of a search;
    // then search.k 0 takes every neighbour a row of it holds.
    std::optional<std::string> fromNeighbours{};
    // OTHER's images by their numbers in the file they came from (subset --indices-out), as
    // every output names them.
    std::optional<std::string> otherIndices{};
    bool unanimous = false;    // suspects only where every neighbour carries one other label
    std::uint32_t count = 50;  // suspects drawn at most
    DisplayOptions options{.scale = 2};
    bool force = false;
    NeighbourSearch search{};
};

struct KnnFindings {
    std::uint32_t images = 0;
    std::uint32_t k = 0;   // neighbours an image
    bool searched = true;  // false: the neighbours were read from an earlier run
    bool voted = false;    // labels were given
    Confusion confusion{};
    std::uint32_t suspects = 0;  // images whose label differs from the vote
    std::uint32_t listed = 0;    // of those, the ones listed (all, or the unanimous)
    std::uint32_t drawn = 0;
    std::uint32_t leftOut = 0;  // asked for (--count) but past the sheet's 8192 pixels
    std::vector<std::string> written{};
};

// Usage naming -k when each image has fewer than k candidates: OTHER's images, or the set's
// others. Said before any search.
Result<void> enoughNeighbours(const KnnJob& job, std::uint32_t candidates);

Result<KnnFindings> runKnn(const KnnJob& job, const CanvasFor& canvasFor, const PngEncoder& encode);

// The findings in words: accuracy, per class and the confusion of the vote, and the files
// written.
std::string knnSummary(const KnnJob& job, const KnnFindings& findings);

}  // namespace tesselo
