// A picture box whose picture is made at first use and shown unscaled.
#include "platform/ImageBox.h"

#include <QPainter>

namespace tesselo {

// The picture takes the size the box has at the first draw. `made_` marks that, not a null test,
// so a picture made at width or height 0 stays null and isn't made again after a resize.
QImage& ImageBox::canvas() {
    if (!made_) {
        picture_ = QImage(width(), height(), QImage::Format_RGB32);
        picture_.fill(Qt::white);
        made_ = true;
    }
    return picture_;
}

void ImageBox::fillRect(const QRect& rect, const QColor& colour) {
    if (canvas().isNull()) return;  // a picture of 0 x 0 holds nothing
    QPainter painter(&picture_);
    painter.fillRect(rect, colour);
    update();
}

void ImageBox::draw(int x, int y, const QImage& image) {
    if (canvas().isNull()) return;
    QPainter painter(&picture_);
    painter.drawImage(x, y, image);
    update();
}

// Never makes the picture: before the first draw it is null, so no position is valid.
std::uint32_t ImageBox::pixelColour(int x, int y) const {
    if (!picture_.valid(x, y)) return 0xFFFFFFFFu;
    const QRgb rgb = picture_.pixel(x, y);
    // QRgb holds red in bits 16-23, so red and blue change places: 0xFF8000 comes out as 0x0080FF.
    return static_cast<std::uint32_t>(qRed(rgb)) | static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
           static_cast<std::uint32_t>(qBlue(rgb)) << 16;
}

void ImageBox::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

}  // namespace tesselo
