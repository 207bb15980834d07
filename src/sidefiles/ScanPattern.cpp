// Our own matcher for the formatted-input patterns of the side files.
#include "sidefiles/ScanPattern.h"

#include <charconv>
#include <optional>

namespace tesselo {
namespace {

// Matches text against a small scanf-like pattern. scanPattern walks the pattern and asks a Reader
// for each piece, and the Reader keeps the place reached in the text. Literals and numbers move
// that place only when they match, and the first mismatch ends the scan with the values stored so
// far.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (pos_ < text_.size() && isScanSpace(text_[pos_])) ++pos_;
    }
    // White space is not skipped before a literal, so "3 ,4" fails at the comma of "%d,%d".
    bool literal(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    std::optional<std::int32_t> integer() {
        skipSpace();
        // A copy of the place, so that a sign without a number after it is not used up.
        std::size_t at = pos_;
        if (!skipPlus(at)) return std::nullopt;
        std::int32_t value = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + at, text_.data() + text_.size(), value);
        if (error != std::errc{}) return std::nullopt;
        // The next piece starts right behind the number: "12abc" reads as 12 and leaves "abc".
        pos_ = static_cast<std::size_t>(end - text_.data());
        return value;
    }
    std::optional<float> real() {
        skipSpace();
        std::size_t at = pos_;
        if (!skipPlus(at)) return std::nullopt;
        float value = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + at, text_.data() + text_.size(), value);
        if (error != std::errc{}) return std::nullopt;
        pos_ = static_cast<std::size_t>(end - text_.data());
        return value;
    }

  private:
    // from_chars takes a '-' but not a '+'; a '+' must not be followed by another sign.
    bool skipPlus(std::size_t& at) const {
        if (at >= text_.size() || text_[at] != '+') return true;
        ++at;
        // Otherwise "+-5" would pass, as from_chars would see only the "-5".
        return at >= text_.size() || text_[at] != '-';
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Plain comparisons, so the answer does not hang on the locale and a negative char does no harm,
// as it could with std::isspace.
bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Callers must compare `count` with the number of values they need: "3,x" against "%d,%d" gives 1,
// with the 3 stored. Text left over after the pattern's end is ignored.
Scanned scanPattern(std::string_view text, std::string_view pattern) {
    Scanned out;
    Reader in(text);
    int ints = 0;
    int reals = 0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
        if (isScanSpace(c)) {
            in.skipSpace();
        } else if (c != '%') {
            if (!in.literal(c)) return out;
        } else if (pattern.substr(p, 3) == "%*d") {
            // The number must be there, but it is neither stored nor counted.
            if (!in.integer()) return out;
            p += 2;
        } else if (pattern.substr(p, 2) == "%d") {
            const auto value = in.integer();
            // A full array ends the scan before anything is written past its end. Integers and
            // reals are indexed apart, while `count` covers both.
            if (!value || ints == static_cast<int>(out.ints.size())) return out;
            out.ints[ints++] = *value, ++out.count, ++p;
        } else if (pattern.substr(p, 2) == "%f") {
            const auto value = in.real();
            if (!value || reals == static_cast<int>(out.reals.size())) return out;
            out.reals[reals++] = *value, ++out.count, ++p;
        } else {
            return out;
        }
    }
    return out;
}

}  // namespace tesselo
