// Bitmap words copied row by row into an RGB32 picture; the PNG through an atomic file.
#include "imageio/Pictures.h"

#include "idx/AtomicFile.h"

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
