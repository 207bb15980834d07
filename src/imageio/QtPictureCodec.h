// The picture codec of the export and import jobs, through Qt's image formats.
#pragma once

#include "copies/PictureCodec.h"

namespace tesselo {

class QtPictureCodec : public PictureCodec {
  public:
    Result encodePng(std::span<const std::uint8_t> image, const ImageShape& shape,
                     std::vector<std::uint8_t>& png) const override;
    Result decode(std::span<const std::uint8_t> file, Picture& picture) const override;
};

}  // namespace tesselo
