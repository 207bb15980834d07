// The one place where our bitmaps meet QImage.
#pragma once

#include "basics/Bitmap.h"

#include <QImage>

namespace tesselo {

// A QImage that shares the bitmap's pixels (no copy); valid while the bitmap lives.
inline QImage wrapAsQImage(Bitmap& bitmap) {
    return QImage(reinterpret_cast<uchar*>(bitmap.data()), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
}

// A read-only QImage over the bitmap's pixels (no copy); valid while the bitmap lives.
inline QImage wrapAsQImage(const Bitmap& bitmap) {
    return QImage(reinterpret_cast<const uchar*>(bitmap.data()), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
}

}  // namespace tesselo
