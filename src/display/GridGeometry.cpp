// The cell-size and count formulas of each grid operation, computed in 64 bits and clamped.
#include "display/GridGeometry.h"

#include "idx/ImageSet.h"

#include <algorithm>
#include <climits>

namespace tesselo {
namespace {

// Sizes of absurd sets stay within what a widget can hold.
int toInt(std::int64_t value) {
    // The clamp must come before the cast: 3,000,000,000 becomes INT_MAX instead of an arbitrary
    // int.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

std::int64_t margin(bool on) {
    return on ? kMargin : 0;
}

// Returning 64 bits makes the products built from it 64-bit as well.
std::int64_t k(const ImageSet& set, const DisplayOptions& o) {
    return o.planesShown(set.shape());
}

}  // namespace

CellSize loadedCellSize(const ImageSet& set, const DisplayOptions& o) {
    // With only the info file shown, a 28 x 28 single-plane set at scale 2 gets cells 68 wide but
    // 56 high.
    return {toInt(std::int64_t{o.scale} * set.SizeX + margin(o.statistic || o.info)),
            combinedRowHeight(set, o)};
}

CellSize scaledCellSize(const ImageSet& set, const DisplayOptions& o) {
    // Multiplies by set.Channels rather than k, so RGB combine does not lower this height.
    return {toInt(std::int64_t{o.scale} * set.SizeX + margin(o.statistic)),
            toInt(std::int64_t{o.scale} * set.SizeY * set.Channels + margin(o.statistic))};
}

int combinedRowHeight(const ImageSet& set, const DisplayOptions& o) {
    return toInt(k(set, o) * o.scale * set.SizeY + margin(o.statistic));
}

int oldRgbRowHeight(const ImageSet& set, const DisplayOptions& o) {
    return toInt(std::int64_t{o.scale} * set.SizeY + margin(o.statistic));
}

std::optional<int> fittingColumns(int gridWidth, int colWidth, int multiple) {
    if (colWidth < 1) return std::nullopt;
    // The divisions run left to right: 640 / 68 is 9, which becomes 5 for a multiple of 5 and 8
    // for 2. The result is 0 when fewer than `multiple` columns fit.
    return gridWidth / colWidth / multiple * multiple;
}

int ceilingRows(std::uint32_t numImages, int colCount) {
    const auto cols = static_cast<std::uint32_t>(std::max(colCount, 1));
    // Testing the remainder avoids the 32-bit overflow that adding cols - 1 first could cause. Ten
    // images in 4 columns need 3 rows.
    return toInt(numImages / cols + (numImages % cols != 0 ? 1 : 0));
}

std::uint32_t cellImageIndex(int row, int col, int colCount) {
    return static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(colCount) +
           static_cast<std::uint32_t>(col);
}

bool applyOldRgb(ImageSet& set, bool checked) {
    if (set.Signature != 0x803) return false;
    set.Channels = checked ? 3 : 1;
    // Starts from Dims[1], not the current SizeY, so repeated calls do not divide again: 84 gives
    // 28 each time, and unchecking restores 84.
    set.SizeY = checked ? set.Dims[1] / 3 : set.Dims[1];
    return true;
}

}  // namespace tesselo
