// The PNG encoded in memory through Qt's image writer.
#include "imageio/Pictures.h"

#include <QBuffer>
#include <QImageWriter>

namespace tesselo {

Result<std::vector<std::uint8_t>> encodePng(const QImage& picture) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) return {Outcome::Unwritable, writer.errorString().toStdString()};
    return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

}  // namespace tesselo
