// Each cell is the cell the window shows at the page's scale: a set of one image rendered with
// its label as the statistic record, when it has one.
#include "audit/Pictures.h"

#include "audit/Html.h"
#include "display/DisplayOptions.h"
#include "idx/ImageSet.h"
#include "sheets/Montage.h"
#include "sheets/SheetCells.h"

#include <algorithm>

namespace tesselo {

// Turns images into the page's pictures. pageScale picks an enlargement from 1 to 3, rowOfCells
// renders each image at that scale and joins the cells into one bitmap, and writeImg encodes a
// bitmap into an img element. averageImage works on raw bytes and gives one image that can be
// drawn like any other.
int pageScale(const ImageShape& shape) {
    // Channels count as stacked in height: 28 x 28 with one channel gives 100 / 28 = 3, while 32 x
    // 32 with three gives 100 / 96 = 1. The 1 keeps an empty shape from dividing by zero.
    const std::uint64_t side =
        std::max<std::uint64_t>({shape.SizeX, std::uint64_t{shape.SizeY} * shape.Channels, 1});
    return static_cast<int>(std::clamp<std::uint64_t>(100 / side, 1, 3));
}

Bitmap rowOfCells(const ImageShape& shape, std::span<const Cell> cells,
                  const CanvasFor& canvasFor) {
    std::vector<Bitmap> drawn;
    int height = 0, width = 0;
    for (const Cell& cell : cells) {
        ImageSet set = oneImageSet(shape, cell.image);
        if (cell.label) labelRecord(*cell.label, set);
        const DisplayOptions options{.scale = pageScale(shape),
                                     .statistic = cell.label.has_value()};
        std::optional<Bitmap> bitmap = renderCell(set, 0, options, canvasFor);
        // A row stays within a sheet's side; the cells past it are left out.
        if (!bitmap || width + bitmap->Width() + 1 > kMaxSheetSide) break;
        height = std::max(height, bitmap->Height());
        width += bitmap->Width() + (drawn.empty() ? 0 : 1);
        drawn.push_back(std::move(*bitmap));
    }
    // At least 1 x 1, even when no cell was drawn.
    Bitmap row(std::max(width, 1), std::max(height, 1));
    // The whole row starts in the line colour and each cell's column is then cleared to white, so
    // the lines are the 1-pixel gaps left over and a short cell has white below it.
    row.fill(0, 0, row.Width(), row.Height(), kGridLine);
    int x = 0;
    for (const Bitmap& cell : drawn) {
        row.fill(x, 0, x + cell.Width(), row.Height(), kWhite);
        row.draw(cell, x, 0, cell.Width(), cell.Height());
        x += cell.Width() + 1;
    }
    return row;
}

Result<void> writeImg(HtmlWriter& page, const Bitmap& picture, const std::string& alt,
                      const PngEncoder& encode) {
    const Result<std::vector<std::uint8_t>> png = encode(picture);
    if (!png.ok()) return png.error();
    page.empty("img", {{"src", dataAddress("image/png", *png)},
                       {"alt", alt},
                       {"width", std::to_string(picture.Width())},
                       {"height", std::to_string(picture.Height())}});
    return {};
}

std::vector<std::uint8_t> averageImage(std::span<const std::uint8_t> bytes,
                                       std::uint32_t imageBytes,
                                       std::span<const std::uint32_t> members) {
    std::vector<std::uint64_t> sums(imageBytes);
    for (const std::uint32_t i : members)
        for (std::uint32_t k = 0; k < imageBytes; ++k)
            sums[k] += bytes[std::size_t{i} * imageBytes + k];
    std::vector<std::uint8_t> average(imageBytes);
    // No members gives an average of zeros, not a division by zero.
    const std::uint64_t n = std::max<std::uint64_t>(members.size(), 1);
    // Adding half of n rounds to the nearest: a sum of 5 over 2 images gives (5 + 1) / 2 = 3.
    for (std::uint32_t k = 0; k < imageBytes; ++k)
        average[k] = static_cast<std::uint8_t>((sums[k] + n / 2) / n);
    return average;
}

}  // namespace tesselo
