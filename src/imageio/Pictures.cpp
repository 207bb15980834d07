// Row by row between planes and QImage's scan lines, which are padded to 4 bytes.
#include "Pictures.h"

#include "AtomicFile.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstring>

namespace tesselo {

QImage pictureOf(std::span<const std::uint8_t> image, const ImageShape& shape) {
    const int w = static_cast<int>(shape.SizeX);
    const int h = static_cast<int>(shape.SizeY);
    const std::size_t plane = shape.planeBytes();
    if (shape.Channels == 3) {
        QImage picture(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            uchar* row = picture.scanLine(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = image[c * plane + std::size_t(y) * w + x];
        }
        return picture;
    }
    const int rows = h * static_cast<int>(shape.Channels);
    QImage picture(w, rows, QImage::Format_Grayscale8);
    for (int y = 0; y < rows; ++y)
        std::memcpy(picture.scanLine(y), image.data() + std::size_t(y) * w, std::size_t(w));
    return picture;
}

std::vector<std::uint8_t> planesOf(const QImage& source, bool colour) {
    const QImage picture =
        source.convertToFormat(colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const int w = picture.width(), h = picture.height();
    const std::size_t plane = std::size_t(w) * h;
    std::vector<std::uint8_t> planes(plane * (colour ? 3 : 1));
    for (int y = 0; y < h; ++y) {
        const uchar* row = picture.constScanLine(y);
        if (!colour) {
            std::memcpy(planes.data() + std::size_t(y) * w, row, std::size_t(w));
            continue;
        }
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) planes[c * plane + std::size_t(y) * w + x] = row[3 * x + c];
    }
    return planes;
}

QImage pictureOf(const Bitmap& bitmap) {
    QImage picture(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(picture.scanLine(y), bitmap.ScanLine(y),
                    sizeof(std::uint32_t) * bitmap.Width());
    return picture;
}

Result savePng(const QImage& picture, const std::string& path, bool replace) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return {Outcome::Unwritable,
                "cannot encode \"" + path + "\": " + writer.errorString().toStdString()};
    AtomicFile file(path, replace);
    file.write(std::span(reinterpret_cast<const std::uint8_t*>(encoded.constData()),
                         static_cast<std::size_t>(encoded.size())));
    if (!file.commit())
        return {Outcome::Unwritable, "cannot write \"" + path + "\": " + file.error()};
    return {};
}

}  // namespace tesselo
