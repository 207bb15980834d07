// Escaping covers the quotes too, so one function serves text and attribute values; the
// writer escapes into its page as it goes.
#include "audit/Html.h"

#include "basics/Text.h"

#include <cstdio>

namespace tesselo {

namespace {

// The entity written for `c`, or nothing when `c` is written as it is.
const char* entityOf(char c, bool quotes) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            // With `quotes` off this gives nothing, and appendEscaped then writes the quote as
            // typed.
            return quotes ? "&quot;" : nullptr;
        case '\'':
            return quotes ? "&#39;" : nullptr;
        default:
            return nullptr;
    }
}

// Appends `text` escaped: &, < and > always, the quotes when `quotes` says so.
void appendEscaped(std::string& out, std::string_view text, bool quotes) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        char32_t point = 0;
        // A length of 1 is a plain character that may need an entity, a longer one is a whole
        // sequence copied as it stands, and 0 marks a byte that starts no valid sequence.
        if (const std::size_t length = utf8SequenceAt(text, at, point); length != 1) {
            // A byte that is no UTF-8 (a name in another encoding) is shown as its value, so
            // that the page stays UTF-8 and the reader sees what the file holds.
            if (length == 0)
                out += "\\x" + hexDigits(static_cast<unsigned char>(c));
            else
                out += text.substr(at, length);
            // The loop itself steps one byte, so only the rest is skipped: a sequence of 3 at
            // position 5 adds 2 and the next turn starts at 8. After a bad byte nothing is added,
            // so only that byte is replaced.
            at += length ? length - 1 : 0;
        } else if (const char* entity = entityOf(c, quotes)) {
            out += entity;
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, true);
    return out;
}

// Each call pushes one name and hands out one Element, whose destructor pops it. The Element
// refers to this writer, which must outlive it and stay in place.
HtmlWriter::Element HtmlWriter::open(std::string_view name, Attributes attributes) {
    startTag(name, attributes);
    open_.emplace_back(name);
    return Element(*this);
}

// The local Element closes the tag on return, after the text has been written.
void HtmlWriter::element(std::string_view name, Attributes attributes, std::string_view text) {
    const Element element = open(name, attributes);
    this->text(text);
}

// The name is not put on `open_`, so no end tag will ever be written for it.
void HtmlWriter::empty(std::string_view name, Attributes attributes) {
    startTag(name, attributes);
}

void HtmlWriter::text(std::string_view text) {
    appendEscaped(html_, text, true);
}

void HtmlWriter::words(std::string_view words) {
    appendEscaped(html_, words, false);
}

void HtmlWriter::markup(std::string_view trusted) {
    html_ += trusted;
}

// Only attribute values are escaped; the element's and the attributes' names go out raw and must
// come from the program itself.
void HtmlWriter::startTag(std::string_view name, Attributes attributes) {
    html_ += '<';
    html_ += name;
    for (const Attribute& attribute : attributes) {
        html_ += ' ';
        html_ += attribute.name;
        html_ += "=\"";
        appendEscaped(html_, attribute.value, true);
        html_ += '"';
    }
    html_ += '>';
}

// Closes the innermost element, whichever Element asked for it, so Elements must be destroyed in
// the reverse order of opening, as scopes do.
void HtmlWriter::close() {
    html_ += "</" + open_.back() + ">";
    open_.pop_back();
}

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // This is the exact final length, every started group of 3 bytes giving 4 characters: 10 bytes
    // give 16.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, read off as four digits of 6 bits from the top: "Man" gives
        // "TWFu".
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(n >> shift) & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return out;
    // One or two bytes remain, and the missing bits count as zero. "Ma" gives "TWE=" and "M" gives
    // "TQ==".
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
        // A comma goes in where the digits still to come are a multiple of three: in 10000 that is
        // before the third digit, giving "10,000". Testing `k > 0` keeps 100 from becoming ",100".
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

std::string fraction4(std::uint64_t part, std::uint64_t whole) {
    char text[32];
    // A whole of 0 is caught before the division, which would otherwise give no number for 0 / 0.
    // The result is rounded, so 1 of 3 gives "0.3333" but 99,999 of 100,000 gives "1.0000".
    std::snprintf(text, sizeof text, "%.4f",
                  whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

}  // namespace tesselo
