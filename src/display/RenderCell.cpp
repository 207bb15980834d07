// Fetch, compose and annotate one cell, in the order the side-file rules need: the records
// are read before the bitmap is made, the statistic texts go on before the info texts.
#include "display/RenderCell.h"

#include "display/CellRenderer.h"
#include "display/ImageSource.h"
#include "idx/ImageSet.h"
#include "sidefiles/Info.h"
#include "sidefiles/Statistic.h"

namespace tesselo {

std::optional<Bitmap> renderCell(ImageSet& set, std::uint32_t index, const DisplayOptions& options,
                                 const CanvasFor& canvasFor) {
    if (!set.hasStorage() || index >= set.NumImages) return std::nullopt;
    if (!drawable(set.shape(), options).ok()) return std::nullopt;
    const CellSize size = cellBitmapSize(set.shape(), options);
    std::optional<StatisticRecord> statistic;
    if (options.statistic) statistic = ReadStatisticRecord(set.StatLines, set.StatCount, index);
    InfoLookup info;
    if (options.info) info = ReadInfoRecord(set.InfoLines, index);
    if (!info.result.ok()) return std::nullopt;

    std::optional<ImageBuffer> streamed;
    Bitmap cell = composeCell(fetchImage(set, index, streamed, bytesShown(set.shape(), options)),
                              set.shape(), options, size);
    if (!options.statistic && !info.record) return cell;
    const std::unique_ptr<TextCanvas> texts = canvasFor(cell);
    if (options.statistic)
        DrawStatisticTexts(*texts, options.scale, statistic ? &*statistic : nullptr,
                           {set.shape(), options.rgbCombine});
    if (options.info) DrawInfoTexts(*texts, options.scale, info.record ? &*info.record : nullptr);
    return cell;
}

}  // namespace tesselo
