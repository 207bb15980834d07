// Bitmaps as pictures: a cell bitmap or a contact sheet turned into a QImage, and a PNG
// written whole or not at all.
#pragma once

#include "basics/Bitmap.h"
#include "sets/Outcome.h"

#include <QImage>

#include <string>

namespace tesselo {

// A cell bitmap or sheet as a picture that shares nothing with it.
QImage pictureOf(const Bitmap& bitmap);

// Encodes a PNG and writes it atomically (a link is followed); an existing file is
// replaced only when `replace`.
Result savePng(const QImage& picture, const std::string& path, bool replace);

}  // namespace tesselo
