// Rows of cells laid out as the grid lays them, with its 1-pixel lines, a line of numbers
// under the cells and a text box at the end of each row.
#include "knn/VoteSheet.h"

#include "display/GridGeometry.h"
#include "sheets/Montage.h"
#include "sheets/SheetCells.h"

#include <algorithm>

namespace tesselo {
namespace {

constexpr int kTextWidth = 200;
constexpr int kLineHeight = 13;

// Sizes in pixels, worked out by `layoutOf` alone, so that the checks before drawing and the
// drawing itself use the same figures.
struct RowLayout {
    CellSize cell;
    int columnWidth = 0;  // the cell's, or the widest image number's under it
    int columns = 0;      // the suspect and its neighbours
    int rowHeight = 0;
    int width = 0;
};

// The cell's size is asked of a set that has a shape but no images: only the `ImageShape` part of
// `shapeOnly` is assigned.
CellSize cellOf(const ImageShape& shape, const DisplayOptions& options) {
    ImageSet shapeOnly;
    static_cast<ImageShape&>(shapeOnly) = shape;
    return loadedCellSize(shapeOnly, options);
}

// A 56 x 56 cell with k = 10 and numbers 30 pixels wide gives 11 columns of 56, a row height of 56
// + 13 = 69 and a width of 11 * 57 + 200 = 827.
RowLayout layoutOf(const ImageShape& shape, const DisplayOptions& options, std::uint32_t k,
                   int numberWidth) {
    RowLayout row{.cell = cellOf(shape, options), .columns = static_cast<int>(k) + 1};
    row.columnWidth = std::max(row.cell.width, numberWidth);
    // Small cells still leave room for the four lines of text at the row's end, 52 pixels.
    row.rowHeight = std::max(row.cell.height + kLineHeight, 4 * kLineHeight);
    row.width = row.columns * (row.columnWidth + 1) + kTextWidth;
    return row;
}

std::string classText(std::uint8_t label, const ClassNames* names) {
    std::string text = std::to_string(label);
    if (names)
        if (const auto name = names->of(label)) text += " " + *name;
    return text;
}

// One cell: the image drawn with its label, or its class's name where it fits, and its
// number under it.
void drawCell(SuspectSheet& out, int x, int y, std::span<const std::uint8_t> image,
              std::uint32_t number, std::uint8_t label, const SuspectSheetJob& job,
              const RowLayout& row, const CanvasFor& canvasFor, TextCanvas& texts) {
    const ImageShape& shape = job.images->shape;
    // The renderer works on a set, so each cell gets a set of its own holding this one image,
    // which is why image 0 is drawn below.
    ImageSet set = oneImageSet(shape, image);
    labelRecord(label, set);
    // If no bitmap comes back the cell stays blank, but its number is still written.
    if (auto bitmap = renderCell(set, 0, job.options, canvasFor)) {
        if (job.names) nameUnderCell(*bitmap, job.names->of(label), shape, job.options, canvasFor);
        out.sheet.draw(*bitmap, x, y, row.cell.width, row.cell.height);
    }
    texts.TextOut(x, y + row.cell.height, std::to_string(number));
}

}  // namespace

std::uint32_t suspectRowsThatFit(const ImageShape& shape, const DisplayOptions& options) {
    // The row's height depends on neither k nor the number width, so zeros serve here.
    const int rowHeight = layoutOf(shape, options, 0, 0).rowHeight;
    // n rows take n * (rowHeight + 1) - 1 pixels, as no line follows the last one. With a side of
    // 8192 and rows of 69, 8193 / 70 gives 117 rows, which take 8189 pixels.
    return static_cast<std::uint32_t>(std::max(0, (kMaxSheetSide + 1) / (rowHeight + 1)));
}

int numberWidth(std::uint32_t largest, const CanvasFor& canvasFor) {
    // A canvas needs a bitmap to stand on; this one is only for measuring and is never shown.
    Bitmap probe(1, 1);
    return std::max(0, canvasFor(probe)->TextWidth(std::to_string(largest))) + 2;
}

Result<void> suspectRowFits(const ImageShape& shape, const DisplayOptions& options, std::uint32_t k,
                            int numberWidth) {
    const RowLayout row = layoutOf(shape, options, k, numberWidth);
    if (row.cell.width >= 1 && row.cell.height >= 1 && row.width <= kMaxSheetSide &&
        row.rowHeight <= kMaxSheetSide)
        return {};
    return {Outcome::Usage, "a suspect's row of the montage would be " + std::to_string(row.width) +
                                " x " + std::to_string(row.rowHeight) +
                                " pixels, past 8192: lower -k or --scale"};
}

Result<SuspectSheet> drawSuspectSheet(const SuspectSheetJob& job, const CanvasFor& canvasFor) {
    const int numbers = numberWidth(job.largestNumber, canvasFor);
    // Checked before the bitmap is made, with the same number width that the layout below uses, so
    // the row that passed is the row drawn.
    if (Result<void> r = suspectRowFits(job.images->shape, job.options, job.table->k(), numbers);
        !r.ok())
        return r;
    const RowLayout row = layoutOf(job.images->shape, job.options, job.table->k(), numbers);
    SuspectSheet out;
    // The minimum is taken as `std::size_t`, so a long list of suspects is cut down before it is
    // narrowed to 32 bits.
    out.drawn = static_cast<std::uint32_t>(std::min<std::size_t>(
        job.suspects.size(), suspectRowsThatFit(job.images->shape, job.options)));
    // With no suspects the sum would be -1; the sheet is then a single pixel high.
    const int height = std::max(1, static_cast<int>(out.drawn) * (row.rowHeight + 1) - 1);
    out.sheet = Bitmap(row.width, height);
    out.sheet.fill(0, 0, row.width, height, kWhite);
    for (int c = 1; c <= row.columns; ++c) {
        // The line takes the pixel just after column `c`: with columns of 56, at x = 56, 113 and
        // so on. The last one parts the cells from the text.
        const int x = c * (row.columnWidth + 1) - 1;
        out.sheet.fill(x, 0, x + 1, height, kGridLine);
    }
    {
        // This canvas draws on `out.sheet`, so the inner block ends its life before `out` is
        // returned.
        const std::unique_ptr<TextCanvas> texts = canvasFor(out.sheet);
        for (std::uint32_t r = 0; r < out.drawn; ++r) {
            const Suspect& s = job.suspects[r];
            const int y = static_cast<int>(r) * (row.rowHeight + 1);
            if (r > 0) out.sheet.fill(0, y - 1, row.width, y, kGridLine);
            drawCell(out, 0, y, job.images->image(s.index), s.index, s.label, job, row, canvasFor,
                     *texts);
            int x = row.columnWidth + 1;
            // The table is indexed by the suspect's image number, not by its row `r` on the sheet.
            for (const Neighbour& n : job.table->of(s.index)) {
                // A slot without a neighbour is left white, and `x` still moves on, so later cells
                // stay in their columns.
                if (n.found())
                    drawCell(out, x, y, job.neighbourImage(n.index),
                             job.neighbourNumber ? job.neighbourNumber(n.index) : n.index,
                             job.otherLabels[n.index], job, row, canvasFor, *texts);
                x += row.columnWidth + 1;
            }
            const int textX = row.columns * (row.columnWidth + 1) + 4;
            texts->TextOut(textX, y + 1, "image " + std::to_string(s.index));
            texts->TextOut(textX, y + 1 + kLineHeight, "label " + classText(s.label, job.names));
            texts->TextOut(textX, y + 1 + 2 * kLineHeight,
                           "vote " + classText(s.prediction.predicted, job.names));
            texts->TextOut(textX, y + 1 + 3 * kLineHeight,
                           std::to_string(s.prediction.agree) + " of " +
                               std::to_string(job.table->k()) + " agree");
        }
    }
    return out;
}

}  // namespace tesselo
