// Each image a sheet shows is read in turn into a set of one image held in memory, rendered
// as the grid renders a cell, and copied into its place, cut to the cell as the grid cuts it.
#include "sheets/Montage.h"

#include "copies/Transpose.h"
#include "display/CellRenderer.h"
#include "display/GridGeometry.h"
#include "display/GridMetrics.h"
#include "idx/ImageSet.h"
#include "sets/ChosenImages.h"
#include "sheets/SheetCells.h"

#include <algorithm>
#include <cstring>

namespace tesselo {
namespace {

// A set held in memory of one image with the stream's shape, holding only the bytes a cell
// shows (three planes of many, with RGB combine), so a sheet takes the memory of one cell
// whatever the images' size.
ImageSet oneImageSet(const ImageStream& stream, const DisplayOptions& options, bool transpose) {
    const Geometry& g = stream.header().geometry;
    ImageSet set;
    set.Signature = stream.header().Signature;
    set.SizeX = transpose ? g.SizeY : g.SizeX;
    set.SizeY = transpose ? g.SizeX : g.SizeY;
    set.Channels = g.Channels;
    set.ImageSize = g.ImageSize;
    set.NumImages = 1;
    set.NumDims = stream.header().numDims;
    set.Dims = stream.header().dims;
    const std::uint64_t shown = std::min<std::uint64_t>(g.ImageSize, bytesShown(g, options));
    set.ImageData.emplace(static_cast<std::size_t>(shown));
    return set;
}

// A line of text above the sheet.
void addCaption(Bitmap& sheet, const std::string& caption, const CanvasFor& canvasFor) {
    constexpr int kCaptionHeight = 16;
    Bitmap framed(sheet.Width(), sheet.Height() + kCaptionHeight);
    framed.fill(0, 0, framed.Width(), framed.Height(), kWhite);
    framed.draw(sheet, 0, kCaptionHeight, sheet.Width(), sheet.Height());
    canvasFor(framed)->TextOut(2, 1, caption);
    sheet = std::move(framed);
}

void drawLines(Bitmap& sheet, const GridMetrics& grid) {
    for (int c = 1; c < grid.colCount; ++c) {
        const int x = grid.cellBox(c, 0).x - 1;
        sheet.fill(x, 0, x + 1, sheet.Height(), kGridLine);
    }
    for (int r = 1; r < grid.rowCount; ++r) {
        const int y = grid.cellBox(0, r).y - 1;
        sheet.fill(0, y, sheet.Width(), y + 1, kGridLine);
    }
}

constexpr int kLargestScale = 6;  // as the viewer's scales go

// The smallest scale from the next one up whose cell is `width` pixels wide or more.
std::optional<int> scaleThatFits(const ImageSet& shape, DisplayOptions options, int width) {
    for (int scale = options.scale + 1; scale <= kLargestScale; ++scale) {
        options.scale = scale;
        if (loadedCellSize(shape, options).width >= width) return scale;
    }
    return std::nullopt;
}

}  // namespace

Result<Montage> composeMontage(const MontageJob& job, const CanvasFor& canvasFor) {
    if (job.columns < 1) return {Outcome::Usage, "a sheet needs at least one column"};
    Montage montage;
    // All images: --first and --count choose below.
    Result<ChosenImages> chosen = openChosen(job.images, job.labels, {});
    if (!chosen.ok()) return chosen.error();
    ChosenImages& set = *chosen;
    ImageStream* stream = set.stream.get();
    const std::vector<std::uint8_t>& labels = set.labels;
    const std::uint32_t there = stream->count();
    if (job.first >= there)
        return {Outcome::Problems, "the first image, " + std::to_string(job.first) +
                                       ", is past the last image: the set has " +
                                       std::to_string(there) + " images"};
    std::uint32_t wanted = there - job.first;
    if (job.count) {
        if (*job.count > wanted)
            return {Outcome::Problems,
                    std::to_string(*job.count) + " images from image " + std::to_string(job.first) +
                        " goes past the last image (" + std::to_string(there) + " images)"};
        wanted = *job.count;
    }

    DisplayOptions options = job.options;
    options.statistic = job.labels.has_value();
    ImageSet shapeOnly;
    const ImageShape& stored = stream->header().geometry;
    static_cast<ImageShape&>(shapeOnly) = job.transpose ? transposedShape(stored) : stored;
    const CellSize cell = loadedCellSize(shapeOnly, options);
    if (cell.width < 1 || cell.height < 1 || cell.width > kMaxSheetSide ||
        cell.height > kMaxSheetSide)
        return {Outcome::Problems, "one cell would be " + std::to_string(cell.width) + " x " +
                                       std::to_string(cell.height) + " pixels, past 8192"};
    GridMetrics grid{.colWidth = cell.width, .rowHeight = cell.height};
    // A sheet has no line after its last cell: N cells take N pitches less one pixel.
    const int columns = std::min({job.columns, (kMaxSheetSide + 1) / grid.pitchX(),
                                  static_cast<int>(std::max<std::uint32_t>(wanted, 1))});
    const std::uint64_t fit = std::uint64_t{static_cast<std::uint32_t>(columns)} *
                              static_cast<std::uint32_t>((kMaxSheetSide + 1) / grid.pitchY());
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, fit));
    montage.drawn = n;
    montage.leftOut = wanted - n;

    grid.colCount = columns;
    grid.rowCount = std::max(static_cast<int>((n + columns - 1) / columns), 1);
    montage.sheet = Bitmap(grid.cellsRight() - 1, grid.cellsBottom() - 1);
    montage.sheet.fill(0, 0, montage.sheet.Width(), montage.sheet.Height(), kWhite);
    drawLines(montage.sheet, grid);
    ImageSet held = oneImageSet(*stream, options, job.transpose);
    std::vector<std::uint8_t> read(held.ImageData->size()), turned;
    stream->skipImages(job.first);
    int widest = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (Result<void> r = stream->next(read); !r.ok()) return r;
        if (job.transpose) transposeImages(read, stored, turned);
        const std::vector<std::uint8_t>& image = job.transpose ? turned : read;
        std::copy(image.begin(), image.end(), held.ImageData->bytes().begin());
        if (job.labels) labelRecord(labels[job.first + i], held);
        auto bitmap = renderCell(held, 0, options, canvasFor);
        const CellBox box =
            grid.cellBox(static_cast<int>(i % columns), static_cast<int>(i / columns));
        if (bitmap && job.labels && job.names)
            if (const auto width = nameUnderCell(*bitmap, job.names->of(labels[job.first + i]),
                                                 shapeOnly, options, canvasFor)) {
                ++montage.named;
                widest = std::max(widest, *width);
                if (*width < 0 || *width > bitmap->Width()) ++montage.namesCut;
            }
        if (bitmap) montage.sheet.draw(*bitmap, box.x, box.y, box.width, box.height);
        tell(job.progress, i + 1, n);
    }
    if (Result<void> r = stream->finish(); !r.ok()) return r;
    if (2 * montage.namesCut > montage.named)
        montage.namesFitFrom = scaleThatFits(shapeOnly, options, widest);
    if (job.caption) addCaption(montage.sheet, *job.caption, canvasFor);
    return montage;
}

}  // namespace tesselo
