// Writes annotation texts into a Bitmap with an 8-point font.
#pragma once

#include "Bitmap.h"
#include "TextCanvas.h"

namespace tesselo {

class BitmapCanvas : public TextCanvas {
  public:
    explicit BitmapCanvas(Bitmap& bitmap) : bitmap_(bitmap) {}
    void TextOut(int x, int y, std::string_view text) override;

  private:
    Bitmap& bitmap_;
};

}  // namespace tesselo
