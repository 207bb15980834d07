// The lines of a text, one at a time: the one line splitter of the readers of lists, CSVs,
// names and manifests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tesselo {

// Each line without its line feed (a carriage return before it stays, for the reader to
// judge); a text that ends in a line feed has no empty line after it. Lines count from 1.
class TextLines {
  public:
    explicit TextLines(std::string_view text) : text_(text) {}

    // The next line into `line`; false at the end of the text.
    bool next(std::string_view& line) {
        if (start_ >= text_.size()) return false;
        const std::size_t feed = std::min(text_.find('\n', start_), text_.size());
        line = text_.substr(start_, feed - start_);
        start_ = feed + 1;
        ++number_;
        return true;
    }
    // The number of the line `next` gave last.
    std::size_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t start_ = 0;
    std::size_t number_ = 0;
};

}  // namespace tesselo
