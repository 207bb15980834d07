// Text to a signed 32-bit integer, decimal or hexadecimal, with the form's error message.
#include "basics/StrToInt.h"

#include <optional>

namespace tesselo {
namespace {

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // A character that is no digit falls through as -1, and so does a letter in base 10: 'a' is
    // worth 10, which is not below 10.
    return v < base ? v : -1;
}

std::optional<std::int32_t> parse(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    // Here i is at most s.size(), where substr gives an empty view instead of throwing, so blank
    // text gets as far as the test for no digits.
    if (s.substr(i, 1) == "$" || s.substr(i, 1) == "x" || s.substr(i, 1) == "X") {
        base = 16, i += 1;
    } else if (s.substr(i, 2) == "0x" || s.substr(i, 2) == "0X") {
        base = 16, i += 2;
    }
    if (i == s.size()) return std::nullopt;
    // The negative limit is one larger, so "-2147483648" parses while "2147483648" does not;
    // "$FFFFFFFF" is refused too, not wrapped to -1.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i], base);
        if (d < 0) return std::nullopt;
        value = value * base + d;
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = parse(text)) return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace tesselo
