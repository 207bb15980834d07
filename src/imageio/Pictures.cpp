// The PNG encoded in memory through Qt's image writer.
#include "imageio/Pictures.h"

#include <QBuffer>
#include <QImageWriter>

namespace tesselo {

Result encodePng(const QImage& picture, std::vector<std::uint8_t>& png) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) return {Outcome::Unwritable, writer.errorString().toStdString()};
    png.assign(encoded.begin(), encoded.end());
    return {};
}

}  // namespace tesselo
