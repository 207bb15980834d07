// The images a sheet shows are read into a set held in memory (only those), then each cell
// is rendered and copied into its place, cut to the cell as the grid cuts it.
#include "jobs/Montage.h"

#include "display/GridGeometry.h"
#include "display/GridMetrics.h"
#include "idx/ImageSet.h"
#include "sets/ChosenImages.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/StatisticWriter.h"

#include <algorithm>
#include <cstring>

namespace tesselo {
namespace {

// The images [first, first + n) of the stream as a set held in memory.
Result holdImages(ImageStream& stream, std::uint32_t first, std::uint32_t n, ImageSet& set) {
    const Geometry& g = stream.header().geometry;
    set.Signature = stream.header().signature;
    set.SizeX = g.SizeX;
    set.SizeY = g.SizeY;
    set.Channels = g.Channels;
    set.ImageSize = g.ImageSize;
    set.NumImages = n;
    set.NumDims = static_cast<std::uint32_t>(stream.header().dims.size());
    std::copy(stream.header().dims.begin(), stream.header().dims.end(), set.Dims.begin());
    set.ImageData.emplace(std::size_t{n} * g.ImageSize);
    stream.skipImages(first);
    for (std::uint32_t i = 0; i < n; ++i)
        if (!stream.next(set.ImageData->bytes().subspan(std::size_t{i} * g.ImageSize, g.ImageSize)))
            return {Outcome::Unreadable, "the set changed while it was read"};
    return {};
}

// Statistic lines whose record i carries the label of image first + i.
void labelRecords(const std::vector<std::uint8_t>& labels, std::uint32_t first, std::uint32_t n,
                  ImageSet& set) {
    std::string text;
    for (std::uint32_t i = 0; i < n; ++i)
        text += statisticRecord(i, labels[first + i], {}, "labels");
    set.StatLines = splitTextLines(text);
    set.StatCount = 0;
}

// The grid's 1-pixel lines between the cells, none after the last column and row.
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

// A cell bitmap cut to its box, as the grid cuts it.
void place(Bitmap& sheet, const Bitmap& cell, const CellBox& box) {
    const int w = std::min(cell.Width(), box.width), h = std::min(cell.Height(), box.height);
    for (int row = 0; row < h; ++row)
        std::memcpy(sheet.ScanLine(box.y + row) + box.x, cell.ScanLine(row),
                    sizeof(std::uint32_t) * w);
}

}  // namespace

Result composeMontage(const MontageJob& job, const CanvasFor& canvasFor, Montage& montage) {
    if (job.columns < 1) return {Outcome::Problems, "--cols must be at least 1"};
    ChosenImages set;  // all images: --first and --count choose below
    if (Result r = openChosen(job.images, job.labels, {}, set); r.outcome != Outcome::Done)
        return r;
    ImageStream* stream = set.stream.get();
    const std::vector<std::uint8_t>& labels = set.labels;
    const std::uint32_t there = stream->count();
    if (job.first >= there)
        return {Outcome::Problems, "--first " + std::to_string(job.first) +
                                       " is past the last image: the set has " +
                                       std::to_string(there) + " images"};
    std::uint32_t wanted = there - job.first;
    if (job.count) {
        if (*job.count > wanted)
            return {Outcome::Problems, "--count " + std::to_string(*job.count) + " from image " +
                                           std::to_string(job.first) +
                                           " goes past the last image (" + std::to_string(there) +
                                           " images)"};
        wanted = *job.count;
    }

    DisplayOptions options = job.options;
    options.statistic = job.labels.has_value();
    ImageSet shapeOnly;
    static_cast<ImageShape&>(shapeOnly) = {stream->header().geometry.SizeX,
                                           stream->header().geometry.SizeY,
                                           stream->header().geometry.Channels};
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

    ImageSet held;
    try {
        if (Result r = holdImages(*stream, job.first, n, held); r.outcome != Outcome::Done)
            return r;
    } catch (const CorruptStream& corrupt) {
        return {Outcome::Unreadable, "cannot read \"" + job.images + "\": " + corrupt.what()};
    }
    if (job.labels) labelRecords(labels, job.first, n, held);

    grid.colCount = columns;
    grid.rowCount = std::max(static_cast<int>((n + columns - 1) / columns), 1);
    montage.sheet = Bitmap(grid.cellsRight() - 1, grid.cellsBottom() - 1);
    montage.sheet.fill(0, 0, montage.sheet.Width(), montage.sheet.Height(), kWhite);
    drawLines(montage.sheet, grid);
    for (std::uint32_t i = 0; i < n; ++i)
        if (const auto bitmap = renderCell(held, i, options, canvasFor))
            place(montage.sheet, *bitmap,
                  grid.cellBox(static_cast<int>(i % columns), static_cast<int>(i / columns)));
    return {};
}

}  // namespace tesselo
