// Pictures encoded as PNG files in memory: the one PNG encoder of contact sheets (their
// bitmaps through platform/QtImage.h) and of exported images.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// The picture as a PNG file's bytes; false, with `error`, when it cannot be encoded.
bool encodePng(const QImage& picture, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace tesselo
