// What the annotation texts need of a canvas: writing a text with its top-left corner at a
// point, in the window-text colour on an opaque white background, cut at the edges.
#pragma once

#include <string_view>

namespace tesselo {

class TextCanvas {
  public:
    virtual ~TextCanvas() = default;
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // How wide the text would be drawn, in pixels; -1 when the canvas cannot tell.
    virtual int TextWidth(std::string_view) { return -1; }
};

}  // namespace tesselo
