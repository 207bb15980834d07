// A picture box: its picture is made, at the control's size, the first time something is
// drawn into it; it keeps that size when the control is resized, and it is shown unscaled
// from the top-left corner, cut at the control's edges.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace tesselo {

class ImageBox : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

    bool hasPicture() const { return made_; }
    const QImage& Picture() const { return picture_; }

    void fillRect(const QRect& rect, const QColor& colour);
    // Draws an image unscaled with its top-left corner at (x, y), cut to the picture.
    void draw(int x, int y, const QImage& image);
    // Colour of a picture pixel as red in bits 0-7, green in 8-15, blue in 16-23; all bits
    // set for a position outside the picture.
    std::uint32_t pixelColour(int x, int y) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage& canvas();
    QImage picture_;  // null when it was made at a size of 0
    bool made_ = false;
};

}  // namespace tesselo
