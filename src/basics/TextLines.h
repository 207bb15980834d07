// The lines of a text, one at a time: the one line splitter of the readers of lists, CSVs,
// names and manifests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tesselo {

enum class LineBreaks {
    LineFeed,       // a line ends at LF; a carriage return before it stays, for the reader
    AnyConvention,  // a line ends at LF, CR LF or a CR alone
};

// Each line without its break; a text that ends in a break has no empty line after it.
// Lines count from 1.
class TextLines {
  public:
    explicit TextLines(std::string_view text, LineBreaks breaks = LineBreaks::LineFeed)
        : text_(text), breaks_(breaks == LineBreaks::LineFeed ? "\n" : "\r\n") {}

    // The next line into `line`; false at the end of the text.
    bool next(std::string_view& line) {
        if (start_ >= text_.size()) return false;
        const std::size_t end = std::min(text_.find_first_of(breaks_, start_), text_.size());
        line = text_.substr(start_, end - start_);
        const bool crlf = breaks_.size() == 2 && text_.substr(end).starts_with("\r\n");
        start_ = end + (crlf ? 2 : 1);
        ++number_;
        return true;
    }
    // The number of the line `next` gave last.
    std::size_t number() const { return number_; }

  private:
    std::string_view text_;
    std::string_view breaks_;
    std::size_t start_ = 0;
    std::size_t number_ = 0;
};

}  // namespace tesselo
