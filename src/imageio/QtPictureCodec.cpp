// Row by row between planes and QImage's scan lines, which are padded to 4 bytes.
#include "imageio/QtPictureCodec.h"

#include "imageio/Pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace tesselo {
namespace {

// Converts between planar bytes (the whole of plane 0, then plane 1, and so on) and the
// interleaved rows of a QImage. Encoding builds an RGB picture from three planes, or a grey one
// with the planes stacked downwards for any other number, and passes it to the shared PNG encoder.
// A successful decode yields three planes whatever the source format, with flags telling whether
// all pixels were grey and whether one was transparent.
QImage pictureOf(std::span<const std::uint8_t> image, const ImageShape& shape) {
    const int w = static_cast<int>(shape.SizeX);
    const int h = static_cast<int>(shape.SizeY);
    const std::size_t plane = shape.planeBytes();
    if (shape.Channels == 3) {
        QImage picture(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            uchar* row = picture.scanLine(y);
            // In a 4 x 2 image a plane is 8 bytes, so the second channel of pixel x = 1, y = 1
            // comes from image[8 + 4 + 1] and goes to row[4].
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = image[c * plane + std::size_t(y) * w + x];
        }
        return picture;
    }
    // Two planes of 28 rows become 56 rows; row 28 is then the first row of plane 1, because the
    // planes follow one another without a gap.
    const int rows = h * static_cast<int>(shape.Channels);
    QImage picture(w, rows, QImage::Format_Grayscale8);
    for (int y = 0; y < rows; ++y)
        std::memcpy(picture.scanLine(y), image.data() + std::size_t(y) * w, std::size_t(w));
    return picture;
}

}  // namespace

Result<std::vector<std::uint8_t>> QtPictureCodec::encodePng(std::span<const std::uint8_t> image,
                                                            const ImageShape& shape) const {
    return tesselo::encodePng(pictureOf(image, shape));
}

Result<Picture> QtPictureCodec::decode(std::span<const std::uint8_t> file) const {
    Picture out;
    // fromRawData does not copy, so `file` must stay alive while the reader works; nothing
    // returned from here points into it.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                               static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage source = reader.read();
    if (source.isNull()) return {Outcome::Unreadable, reader.errorString().toStdString()};
    // Grey is told by the pixels, not by the file's format: a 1-bit or 4-bit grey PNG
    // decodes to a palette, which is grey as long as every pixel is.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    out.width = rgb.width();
    out.height = rgb.height();
    out.transparent = false;
    // Transparency is looked up in `source`, since the RGB888 copy has lost its alpha. The search
    // ends after the first row holding an alpha below 255.
    if (source.hasAlphaChannel()) {
        const QImage alpha = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < alpha.height() && !out.transparent; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
            for (int x = 0; x < alpha.width(); ++x)
                if (qAlpha(row[x]) < 255) out.transparent = true;
        }
    }
    const std::size_t plane = std::size_t(out.width) * out.height;
    out.planes.assign(3 * plane, 0);
    // One pixel with unequal channels, such as (90, 90, 91), clears this for the whole picture.
    out.grey = true;
    for (int y = 0; y < out.height; ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < out.width; ++x) {
            const uchar* pixel = row + 3 * x;
            out.grey = out.grey && pixel[0] == pixel[1] && pixel[1] == pixel[2];
            for (int c = 0; c < 3; ++c)
                out.planes[c * plane + std::size_t(y) * out.width + x] = pixel[c];
        }
    }
    return out;
}

}  // namespace tesselo
