// Deleting and pasting images of a held set, in place.
#include "editing/ImageEdits.h"

#include "idx/ImageSet.h"

#include <cstring>

namespace tesselo {
namespace {

// Edits work on the images as the file stored them: ImageSize bytes each, whatever shape
// "Old RGB" gives the display. The planes it shows lie inside those bytes.
bool editable(const ImageSet& set, std::uint32_t k) {
    return set.ImageData && k < set.NumImages && set.imageBytes() <= set.ImageSize &&
           std::uint64_t{set.NumImages} * set.ImageSize <= set.ImageData->size();
}

std::uint8_t pastedSample(std::uint32_t colour) {
    const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return static_cast<std::uint8_t>(255 - (r + g + b) / 3);
}

}  // namespace

bool deleteImage(ImageSet& set, std::uint32_t k) {
    if (!editable(set, k)) return false;
    const std::size_t image = set.ImageSize;
    std::uint8_t* data = set.ImageData->data();
    const std::size_t behind = std::size_t{set.NumImages - k - 1} * image;
    // The ranges overlap when more than one image follows: memmove handles that.
    if (behind > 0) std::memmove(data + k * image, data + (k + 1) * image, behind);
    --set.NumImages;
    return true;
}

bool pasteImage(ImageSet& set, std::uint32_t k, const PictureColour& colourAt) {
    if (!editable(set, k)) return false;
    const std::size_t plane = std::size_t{set.SizeX} * set.SizeY;
    std::uint8_t* image = set.ImageData->data() + std::size_t{k} * set.ImageSize;
    for (std::uint32_t y = 0; y < set.SizeY; ++y) {
        for (std::uint32_t x = 0; x < set.SizeX; ++x) {
            const std::uint8_t v = pastedSample(colourAt(static_cast<int>(x), static_cast<int>(y)));
            for (std::uint32_t p = 0; p < set.Channels; ++p)
                image[p * plane + std::size_t{y} * set.SizeX + x] = v;
        }
    }
    return true;
}

}  // namespace tesselo
