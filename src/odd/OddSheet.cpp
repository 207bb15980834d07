// Cells laid out as the grid lays them, with its 1-pixel lines, ten to a row; a check's first
// image starts a row, so that each check reads as a block.
#include "odd/OddSheet.h"

#include "idx/ImageSet.h"
#include "sheets/Montage.h"
#include "sheets/SheetCells.h"

#include <algorithm>
#include <string>

namespace tesselo {
namespace {

constexpr int kColumns = 10;
constexpr int kLineHeight = 13;

// Walks the cells as they are laid out: `place` gets each cell's column and row until the
// sheet is full; gives how many were placed.
template <class Place>
std::size_t walk(std::span<const OddCell> cells, const OddLayout& layout, Place place) {
    int column = 0, row = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0 && (cells[k].check != cells[k - 1].check || column == layout.columns)) {
            column = 0;
            ++row;
        }
        if (row >= layout.rows) return k;
        place(cells[k], column++, row);
    }
    return cells.size();
}

}  // namespace

int oddTextWidth(std::uint32_t largest, const CanvasFor& canvasFor) {
    Bitmap probe(1, 1);
    const auto texts = canvasFor(probe);
    int widest = texts->TextWidth(std::to_string(largest));
    for (const Check check : kAllChecks)
        widest = std::max(widest, texts->TextWidth(std::string(nameOf(check))));
    return std::max(0, widest) + 2;
}

Result<OddLayout> oddLayoutOf(const ImageShape& shape, const DisplayOptions& options,
                              int textWidth) {
    OddLayout layout;
    ImageSet shapeOnly;
    static_cast<ImageShape&>(shapeOnly) = shape;
    layout.cell = loadedCellSize(shapeOnly, options);
    layout.columnWidth = std::max(layout.cell.width, textWidth);
    layout.rowHeight = layout.cell.height + 2 * kLineHeight;
    if (layout.cell.width < 1 || layout.cell.height < 1 || layout.columnWidth > kMaxSheetSide ||
        layout.rowHeight > kMaxSheetSide)
        return {Outcome::Usage,
                "a cell of the montage would be " + std::to_string(layout.columnWidth) + " x " +
                    std::to_string(layout.rowHeight) + " pixels, past 8192: lower --scale"};
    layout.columns = std::min(kColumns, (kMaxSheetSide + 1) / (layout.columnWidth + 1));
    layout.rows = (kMaxSheetSide + 1) / (layout.rowHeight + 1);
    return layout;
}

std::size_t oddCellsThatFit(std::span<const OddCell> cells, const OddLayout& layout) {
    return walk(cells, layout, [](const OddCell&, int, int) {});
}

namespace {

// Each cell drawn into `sheet`, with its number and check under it; the texts' canvas ends
// before the sheet is handed on.
void drawCells(const OddSheetJob& job, const CanvasFor& canvasFor, Bitmap& sheet) {
    const OddLayout& layout = job.layout;
    const std::unique_ptr<TextCanvas> texts = canvasFor(sheet);
    walk(job.cells, layout, [&](const OddCell& cell, int c, int r) {
        const int x = c * (layout.columnWidth + 1), y = r * (layout.rowHeight + 1);
        ImageSet set = oneImageSet(job.shape, job.image(cell.index));
        if (!job.labels.empty()) labelRecord(job.labels[cell.index], set);
        if (auto bitmap = renderCell(set, 0, job.options, canvasFor)) {
            if (job.names && !job.labels.empty())
                nameUnderCell(*bitmap, job.names->of(job.labels[cell.index]), job.shape,
                              job.options, canvasFor);
            sheet.draw(*bitmap, x, y, layout.cell.width, layout.cell.height);
        }
        texts->TextOut(x, y + layout.cell.height, std::to_string(cell.index));
        texts->TextOut(x, y + layout.cell.height + kLineHeight, std::string(nameOf(cell.check)));
    });
}

}  // namespace

OddSheet drawOddSheet(const OddSheetJob& job, const CanvasFor& canvasFor) {
    OddSheet out;
    const OddLayout& layout = job.layout;
    int rows = 0, columns = 0;
    out.drawn = static_cast<std::uint32_t>(walk(job.cells, layout, [&](auto&, int c, int r) {
        rows = std::max(rows, r + 1);
        columns = std::max(columns, c + 1);
    }));
    const int width = std::max(1, columns * (layout.columnWidth + 1) - 1);
    const int height = std::max(1, rows * (layout.rowHeight + 1) - 1);
    out.sheet = Bitmap(width, height);
    out.sheet.fill(0, 0, width, height, kWhite);
    for (int c = 1; c < columns; ++c) {
        const int x = c * (layout.columnWidth + 1) - 1;
        out.sheet.fill(x, 0, x + 1, height, kGridLine);
    }
    for (int r = 1; r < rows; ++r) {
        const int y = r * (layout.rowHeight + 1) - 1;
        out.sheet.fill(0, y, width, y + 1, kGridLine);
    }
    drawCells(job, canvasFor, out.sheet);
    return out;
}

}  // namespace tesselo
