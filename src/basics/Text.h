// Small text rules the readers and the command line share: a whole or decimal number written
// exactly, a code point as UTF-8 and back, a word in hexadecimal digits, a count with its
// noun, and a word quoted for a shell.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tesselo {

// The whole number `text` is, digits only, nothing before or after; nothing otherwise or
// when it does not fit T.
template <typename T>
std::optional<T> wholeNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The decimal number `text` is ("0.5", "2", "1e-3"), finite, with nothing before or after and
// no sign; nothing otherwise.
inline std::optional<double> decimalNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '-' || error != std::errc{} ||
        end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Appends the UTF-8 bytes of a code point (at most 0x10FFFF).
inline void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// The length of the whole, shortest UTF-8 sequence of a code point (0 to 0x10FFFF, no
// surrogate) that starts at `at`, with the point; 0 when the byte there starts none.
inline std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    point = length == 1 ? lead : lead & (0x7F >> length);
    bool whole = (lead < 0x80 || lead >= 0xC0) && lead < 0xF8 && at + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        whole = (next & 0xC0) == 0x80;
        point = (point << 6) | (next & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    whole = whole && point >= kLeast[length] && point <= 0x10FFFF &&
            !(point >= 0xD800 && point <= 0xDFFF);
    return whole ? length : 0;
}

// The code points of UTF-8 text; a byte that starts no whole, shortest sequence of a code
// point gives U+FFFD and the next byte is read afresh.
inline std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = utf8SequenceAt(text, at, point);
        out += length ? point : U'\uFFFD';
        at += length ? length : 1;
    }
    return out;
}

// "1 pair", "0 pairs", "2 pairs": the noun in the singular only for one.
inline std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The word in upper-case hexadecimal digits, without a prefix: "803".
inline std::string hexDigits(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// The same after "0x": "0x803".
inline std::string hexNumber(std::uint32_t value) {
    return "0x" + hexDigits(value);
}

// A word as a shell reads it back: as it is when it holds only letters, digits and -_./=:,+,
// in single quotes otherwise (each ' in it written '\''). The plain set is kept narrow: a
// word quoted that need not be reads the same, one left bare that needed quotes does not.
inline std::string shellWord(std::string_view word) {
    constexpr std::string_view kPlain = "-_./=:,+";
    bool plain = !word.empty();
    for (const char c : word)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || kPlain.find(c) != std::string_view::npos);
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace tesselo
