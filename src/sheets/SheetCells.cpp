// A sheet's cells are drawn as the grid draws them: the same renderer, the same records.
#include "sheets/SheetCells.h"

#include "idx/IdxHeader.h"
#include "sidefiles/SideFile.h"
#include "sidefiles/StatisticWriter.h"

#include <algorithm>

namespace tesselo {

// Builds and finishes single cells for a sheet. oneImageSet copies an image's bytes into a set of
// its own, labelRecord puts a label's text into such a set before it is rendered, and
// nameUnderCell works on the rendered bitmap afterwards, painting over what stands beside the
// image.
ImageSet oneImageSet(const ImageShape& shape, std::span<const std::uint8_t> image) {
    ImageSet one;
    one.Signature = IdxHeader::forImages(1, shape, false).Signature;
    one.SizeX = shape.SizeX;
    one.SizeY = shape.SizeY;
    one.Channels = shape.Channels;
    one.ImageSize = static_cast<std::uint32_t>(image.size());
    one.NumImages = 1;
    one.ImageData.emplace(image.size());
    std::copy(image.begin(), image.end(), one.ImageData->bytes().begin());
    return one;
}

void labelRecord(std::uint8_t label, ImageSet& set) {
    set.StatLines = splitTextLines(statisticRecord(0, label, {}, "labels"));
    set.StatCount = 0;
}

std::optional<int> nameUnderCell(Bitmap& cell, const std::optional<std::string>& name,
                                 const ImageShape& shape, const DisplayOptions& options,
                                 const CanvasFor& canvasFor) {
    if (!name) return std::nullopt;
    const std::unique_ptr<TextCanvas> texts = canvasFor(cell);
    const int width = texts->TextWidth(*name);
    // Nothing has been painted yet, so a name that does not fit leaves the cell as it was. The
    // width is still returned, and composeMontage uses it to count the cut names and find the
    // widest.
    if (width < 0 || width > cell.Width()) return width;
    const int imageWidth = options.scale * static_cast<int>(shape.SizeX);
    const int imageHeight =
        options.scale * static_cast<int>(shape.SizeY * options.planesShown(shape));
    // Only the strip right of the image is cleared, down to the image's lower edge, where the name
    // then starts.
    cell.fill(imageWidth, 0, cell.Width(), imageHeight, kWhite);
    texts->TextOut(0, imageHeight, *name);
    return width;
}

}  // namespace tesselo
