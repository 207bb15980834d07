// Rows of two cells and a text box, laid out as the grid lays cells, with its lines. The
// second images come as copies: the second set is not held.
#include "dups/PairSheet.h"

#include "display/GridGeometry.h"
#include "idx/ImageSet.h"
#include "sheets/Montage.h"
#include "sheets/SheetCells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tesselo {
namespace {

constexpr int kTextWidth = 150;
constexpr int kLineHeight = 13;

// A dash stands for a set without labels. With labels, i is looked up unchecked, so they must
// cover every image a pair can name.
std::string labelOf(const std::vector<std::uint8_t>* labels, std::uint32_t i) {
    return labels ? std::to_string((*labels)[i]) : "-";
}

std::string nameOf(const ClassNames& names, const std::vector<std::uint8_t>* labels,
                   std::uint32_t i) {
    return labels ? names.of((*labels)[i]).value_or("-") : "-";
}

// The cell size is asked of an ImageSet, so the shape alone is copied into the base of an empty
// one; no image bytes are needed.
CellSize cellOf(const ImageShape& shape, const DisplayOptions& options) {
    ImageSet shapeOnly;
    static_cast<ImageShape&>(shapeOnly) = shape;
    return loadedCellSize(shapeOnly, options);
}

// At least the height of the text: 3 lines take 39 pixels, 4 with names take 52, so a small image
// never lets one row's text run into the next.
int rowHeightOf(const CellSize& cell, bool named) {
    return std::max(cell.height, (named ? 4 : 3) * kLineHeight);
}

}  // namespace

// Rows have a line between them but none after the last, so n rows take n * (height + 1) - 1
// pixels; hence the 1 added to the side. With rows of 39, a side of 399 would hold 400 / 40 = 10.
std::uint32_t pairRowsThatFit(const ImageShape& shape, const DisplayOptions& options, bool named) {
    return static_cast<std::uint32_t>((kMaxSheetSide + 1) /
                                      (rowHeightOf(cellOf(shape, options), named) + 1));
}

Result<PairSheet> drawPairSheet(const PairSheetJob& job, const CanvasFor& canvasFor) {
    const HeldImages& first = *job.images;
    const CellSize cell = cellOf(first.shape, job.options);
    const bool named = job.names && (job.labels || job.otherLabels);
    const int rowHeight = rowHeightOf(cell, named);
    if (cell.width < 1 || 2 * cell.width + 2 + kTextWidth > kMaxSheetSide)
        return {Outcome::Usage, "the images are too wide to draw side by side"};
    const auto rows = static_cast<std::uint32_t>(
        std::min<std::size_t>(job.pairs.size(), pairRowsThatFit(first.shape, job.options, named)));
    PairSheet out;
    out.drawn = rows;
    const int width = 2 * (cell.width + 1) + kTextWidth;
    // No pairs would give a height of -1, so the sheet keeps at least one pixel.
    out.sheet = Bitmap(width, std::max<int>(1, static_cast<int>(rows) * (rowHeight + 1) - 1));
    out.sheet.fill(0, 0, out.sheet.Width(), out.sheet.Height(), kWhite);
    // For cells 56 wide: the first covers 0 to 55, its line is at 56, the second covers 57 to 112,
    // its line is at 113, and text starts at 118.
    for (const int x : {cell.width, 2 * cell.width + 1})
        out.sheet.fill(x, 0, x + 1, out.sheet.Height(), kGridLine);
    {
        const std::unique_ptr<TextCanvas> texts = canvasFor(out.sheet);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const ImagePair& p = job.pairs[r];
            const int y = static_cast<int>(r) * (rowHeight + 1);
            if (r > 0) out.sheet.fill(0, y - 1, out.sheet.Width(), y, kGridLine);
            ImageSet a = oneImageSet(first.shape, first.image(p.a));
            // Partners go by row, not by p.b, which numbers the image in its own set: they must
            // follow the order of the pairs.
            ImageSet b = oneImageSet(job.partners->shape, job.partners->image(r));
            if (const auto bitmap = renderCell(a, 0, job.options, canvasFor))
                out.sheet.draw(*bitmap, 0, y, cell.width, cell.height);
            if (const auto bitmap = renderCell(b, 0, job.options, canvasFor))
                out.sheet.draw(*bitmap, cell.width + 1, y, cell.width, cell.height);
            char rms[32];
            std::snprintf(rms, sizeof rms, "rms %.3f", p.rms(first.imageBytes));
            const int x = 2 * (cell.width + 1) + 4;
            texts->TextOut(x, y + 1, std::to_string(p.a) + " / " + std::to_string(p.b));
            texts->TextOut(x, y + 1 + kLineHeight, rms);
            // Without otherLabels, p.b is looked up in labels, as fits pairs within one set.
            if (job.labels || job.otherLabels)
                texts->TextOut(x, y + 1 + 2 * kLineHeight,
                               "labels " + labelOf(job.labels, p.a) + " / " +
                                   labelOf(job.otherLabels ? job.otherLabels : job.labels, p.b));
            if (named)
                texts->TextOut(
                    x, y + 1 + 3 * kLineHeight,
                    nameOf(*job.names, job.labels, p.a) + " / " +
                        nameOf(*job.names, job.otherLabels ? job.otherLabels : job.labels, p.b));
        }
    }
    return out;
}

}  // namespace tesselo
