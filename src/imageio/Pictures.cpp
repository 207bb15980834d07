// Bitmap words copied row by row into an RGB32 picture; the PNG encoded in memory.
#include "imageio/Pictures.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstring>

namespace tesselo {

QImage pictureOf(const Bitmap& bitmap) {
    QImage picture(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(picture.scanLine(y), bitmap.ScanLine(y),
                    sizeof(std::uint32_t) * bitmap.Width());
    return picture;
}

bool encodePng(const QImage& picture, std::vector<std::uint8_t>& png, std::string& error) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) {
        error = writer.errorString().toStdString();
        return false;
    }
    png.assign(encoded.begin(), encoded.end());
    return true;
}

}  // namespace tesselo
