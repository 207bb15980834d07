// Pictures as the export and import jobs see them: an image of a set encoded as a PNG
// file's bytes, and a picture file's bytes decoded into planes. The codec itself is in the
// imageio library (Qt Gui); the jobs only ask it, as the cell renderer asks a canvas.
#pragma once

#include "basics/Result.h"
#include "idx/ImageShape.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

struct Picture {
    int width = 0;
    int height = 0;
    bool grey = true;                  // every pixel has red = green = blue
    bool transparent = false;          // some pixel had an alpha below 255, which was dropped
    std::vector<std::uint8_t> planes;  // red, green and blue, each height rows of width bytes
};

class PictureCodec {
  public:
    virtual ~PictureCodec() = default;
    // One plane gives a grey picture, three an RGB picture (the planes red, green, blue),
    // any other count a grey picture of the planes one below the other. Unwritable, with
    // the codec's reason for the caller to say of which image, when it cannot be encoded.
    virtual Result<std::vector<std::uint8_t>> encodePng(std::span<const std::uint8_t> image,
                                                        const ImageShape& shape) const = 0;
    // A picture file's bytes, in any format the codec reads; Unreadable, with the codec's
    // reason, when they do not decode.
    virtual Result<Picture> decode(std::span<const std::uint8_t> file) const = 0;
};

}  // namespace tesselo
