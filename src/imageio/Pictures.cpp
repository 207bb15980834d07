// The PNG encoded in memory through Qt's image writer.
#include "imageio/Pictures.h"

#include <QBuffer>
#include <QImageWriter>

namespace tesselo {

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
