// The pieces of a self-contained page: text escaped for HTML, bytes as base64 and as data:
// addresses, so that nothing of the user's files can open a tag and nothing is fetched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tesselo {

// `text` with &, <, >, " and ' written as entities: safe inside an element and inside a
// quoted attribute alike.
std::string escapeHtml(std::string_view text);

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
