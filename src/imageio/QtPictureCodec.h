// The picture codec of the export and import jobs, through Qt's image formats.
#pragma once

#include "copies/PictureCodec.h"

namespace tesselo {

class QtPictureCodec : public PictureCodec {
  public:
    Result<std::vector<std::uint8_t>> encodePng(std::span<const std::uint8_t> image,
                                                const ImageShape& shape) const override;
    Result<Picture> decode(std::span<const std::uint8_t> file) const override;
};

}  // namespace tesselo
