// Escaping covers the quotes too, so one function serves text and attribute values.
#include "audit/Html.h"

#include "basics/Text.h"

#include <cstdio>

namespace tesselo {

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        char32_t point = 0;
        if (const std::size_t length = utf8SequenceAt(text, at, point); length != 1) {
            // A byte that is no UTF-8 (a name in another encoding) is shown as its value, so
            // that the page stays UTF-8 and the reader sees what the file holds.
            if (length == 0)
                out += "\\x" + hexDigits(static_cast<unsigned char>(c));
            else
                out += text.substr(at, length);
            at += length ? length - 1 : 0;
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(n >> shift) & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return out;
    const std::uint32_t n = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += left == 2 ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
    return out;
}

std::string base64(std::string_view text) {
    return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string dataAddress(std::string_view mime, std::span<const std::uint8_t> bytes) {
    return "data:" + std::string(mime) + ";base64," + base64(bytes);
}

std::string grouped(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

std::string fraction4(std::uint64_t part, std::uint64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f",
                  whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

}  // namespace tesselo
