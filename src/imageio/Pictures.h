// Pictures encoded as PNG files in memory: the one PNG encoder of contact sheets (their
// bitmaps through platform/QtImage.h) and of exported images.
#pragma once

#include "basics/Result.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// The picture as a PNG file's bytes; Unwritable, with the writer's reason for the caller to
// say of which picture, when it cannot be encoded.
Result<std::vector<std::uint8_t>> encodePng(const QImage& picture);

}  // namespace tesselo
