// Images of a set as pictures and back, through QImage: one plane is an 8-bit grey
// picture, three planes an RGB picture (the planes red, green, blue); any other number of
// planes is a grey picture of the planes one below the other. And PNG files written whole
// or not at all.
#pragma once

#include "Bitmap.h"
#include "IdxHeader.h"
#include "Outcome.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

QImage pictureOf(std::span<const std::uint8_t> image, const ImageShape& shape);

// The planes of a picture: one grey plane, or red, green and blue.
std::vector<std::uint8_t> planesOf(const QImage& picture, bool colour);

// A cell bitmap or sheet as a picture that shares nothing with it.
QImage pictureOf(const Bitmap& bitmap);

// Encodes a PNG and writes it atomically (a link is followed); an existing file is
// replaced only when `replace`.
Result savePng(const QImage& picture, const std::string& path, bool replace);

}  // namespace tesselo
