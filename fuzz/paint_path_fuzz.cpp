// The whole path of a paint, fed any IDX file and any side file: the header, the grid's
// geometry, the image fetched (held or streamed), composed at every scale, and the
// statistic and info texts drawn on the real bitmap canvas.
//
// Input: one byte of display switches, one byte n, n bytes of IDX file, then the side file.
#include "canvas/BitmapCanvas.h"
#include "display/GridGeometry.h"
#include "display/GridMetrics.h"
#include "display/RenderCell.h"
#include "idx/IdxReader.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"

#include <QGuiApplication>

#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace tesselo;

std::string fileWith(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("idx", 0);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

void exerciseGeometry(const ImageSet& set, const DisplayOptions& options) {
    for (const CellSize cell : {loadedCellSize(set, options), scaledCellSize(set, options)}) {
        const int cols = fittingColumns(925, cell.width, 5).value_or(1);
        const GridMetrics grid{.colCount = std::max(cols, 1),
                               .rowCount = std::max(ceilingRows(set.NumImages, cols), 1),
                               .colWidth = cell.width,
                               .rowHeight = cell.height,
                               .viewWidth = 925,
                               .viewHeight = 538};
        const CellBox box = grid.cellBox(grid.colCount - 1, grid.rowCount - 1);
        if (box.x > kFarCoordinate || box.y > kFarCoordinate) std::abort();
        (void)grid.cellAt(924, 537);
    }
}

}  // namespace

// Fontconfig keeps its caches until the process ends; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);  // fonts for the texts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t switches = data[0];
    const std::size_t idxSize = std::min<std::size_t>(data[1], size - 2);
    IdxLoad load = readIdxFile(fileWith(data + 2, idxSize));
    if (!load.accepted()) return 0;

    ImageSet set;
    set.Signature = load.header.Signature;
    set.SwapBytes = load.header.SwapBytes;
    applyGeometry(set, load.header.geometry);
    adoptStorage(set, load);
    const std::string_view side(reinterpret_cast<const char*>(data + 2 + idxSize),
                                size - 2 - idxSize);
    set.StatLines = splitTextLines(side);
    set.InfoLines = set.StatLines;
    set.StatCount = static_cast<std::int32_t>(statisticValueLines(set.StatLines).size());
    if (switches & 0x20) applyOldRgb(set, true);

    for (int scale = 1; scale <= 6; ++scale) {
        const DisplayOptions options{.scale = scale,
                                     .statistic = (switches & 1) != 0,
                                     .info = (switches & 2) != 0,
                                     .rgbCombine = (switches & 4) != 0,
                                     .invert = (switches & 8) != 0};
        exerciseGeometry(set, options);
        for (std::uint32_t i = 0; i < 3; ++i) {
            try {
                // "Old RGB" on a set under 3 rows high gives images of 0 rows: still no fault.
                const auto cell = renderCell(set, i, options, bitmapCanvas);
                if (cell && (cell->Width() < 0 || cell->Height() < 0)) std::abort();
            } catch (const std::runtime_error&) {
                // Images too large to show are refused: the window says so once.
            }
        }
    }
    return 0;
}
