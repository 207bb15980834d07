// Bitmaps as pictures: a cell bitmap or a contact sheet turned into a QImage, and that
// encoded as a PNG.
#pragma once

#include "basics/Bitmap.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// A cell bitmap or sheet as a picture that shares nothing with it.
QImage pictureOf(const Bitmap& bitmap);

// The picture as a PNG file's bytes; false, with `error`, when it cannot be encoded.
bool encodePng(const QImage& picture, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace tesselo
