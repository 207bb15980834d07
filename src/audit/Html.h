// The pieces of a self-contained page: a writer that escapes every text and attribute value
// unless told it is markup, bytes as base64 and as data: addresses, so that nothing of the
// user's files can open a tag and nothing is fetched.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesselo {

// `text` with &, <, >, " and ' written as entities: safe inside an element and inside a
// quoted attribute alike.
std::string escapeHtml(std::string_view text);

// Writes HTML as it goes. What it is given is text, escaped where it is written; only
// `markup` takes HTML as it is, so that no part of the page has to remember to escape.
class HtmlWriter {
  public:
    struct Attribute {
        std::string_view name;   // ours, written as it is
        std::string_view value;  // always escaped whole
    };
    using Attributes = std::initializer_list<Attribute>;

    // An element left open: its end tag is written when it goes out of scope, so that
    // elements close in the order they opened on every way out of a function.
    class [[nodiscard]] Element {
      public:
        Element(const Element&) = delete;
        Element& operator=(const Element&) = delete;
        ~Element() { writer_.close(); }

      private:
        friend class HtmlWriter;
        explicit Element(HtmlWriter& writer) : writer_(writer) {}
        HtmlWriter& writer_;
    };

    // The start tag; keep what it gives for as long as the element holds content.
    [[nodiscard]] Element open(std::string_view name, Attributes attributes = {});
    // `<name ...>text</name>`, the text escaped whole.
    void element(std::string_view name, Attributes attributes, std::string_view text);
    void element(std::string_view name, std::string_view text) { element(name, {}, text); }
    // An element with no content and no end tag: <img>, <br>, <meta>.
    void empty(std::string_view name, Attributes attributes = {});

    // Text escaped whole, quotes too, as every text from the user's files is written.
    void text(std::string_view text);
    // The page's own wording, its apostrophes kept as typed: quotes mean something only in
    // attribute values, which are escaped whole, and &, < and > are escaped still.
    void words(std::string_view words);
    // HTML the program made itself, written as it is.
    void markup(std::string_view trusted);

    const std::string& html() const { return html_; }
    std::string take() { return std::move(html_); }

  private:
    void startTag(std::string_view name, Attributes attributes);
    void close();

    std::string html_;
    std::vector<std::string> open_;  // the names of the open elements, innermost last
};

// RFC 4648 base64, padded with '='.
std::string base64(std::span<const std::uint8_t> bytes);
std::string base64(std::string_view text);

// `data:MIME;base64,...`.
std::string dataAddress(std::string_view mime, std::span<const std::uint8_t> bytes);

// A whole number with a comma every three digits: 10,000.
std::string grouped(std::uint64_t number);

// `part / whole` with 4 decimals, as knn prints its accuracy (0 for no whole).
std::string fraction4(std::uint64_t part, std::uint64_t whole);

}  // namespace tesselo
