// Writes annotation texts into a Bitmap with an 8-point font.
#pragma once

#include "basics/Bitmap.h"
#include "basics/TextCanvas.h"

#include <memory>

namespace tesselo {

class BitmapCanvas : public TextCanvas {
  public:
    explicit BitmapCanvas(Bitmap& bitmap) : bitmap_(bitmap) {}
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;

  private:
    Bitmap& bitmap_;
};

// A canvas for a cell bitmap, in the form the cell renderer asks for.
inline std::unique_ptr<TextCanvas> bitmapCanvas(Bitmap& bitmap) {
    return std::make_unique<BitmapCanvas>(bitmap);
}

}  // namespace tesselo
