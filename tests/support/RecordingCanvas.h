// A canvas that records the texts written into it.
#pragma once

#include "basics/TextCanvas.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tesselo::fixtures {

// Collects each drawn text with its position in call order, so a test can compare the whole list
// at once; the stream operator makes a failed comparison readable.
struct WrittenText {
    int x;
    int y;
    std::string text;
    bool operator==(const WrittenText&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const WrittenText& t) {
        return out << "(" << t.x << ", " << t.y << ", \"" << t.text << "\")";
    }
};

class RecordingCanvas : public TextCanvas {
  public:
    void TextOut(int x, int y, std::string_view text) override {
        // Copies the characters, as the view may not outlive the call.
        written.push_back({x, y, std::string(text)});
    }
    std::vector<WrittenText> written;
};

}  // namespace tesselo::fixtures
