// The one writer of the fields of every CSV this tool writes (export's manifest, the
// finders' CSVs): RFC 4180, so that each reads back through CsvRows.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tesselo {

// A field as written: in double quotes, each quote doubled, when it holds a comma, a quote or
// a line break, or starts or ends with a space or a tab (which a reader trims from a bare
// field); as it is otherwise.
std::string csvField(std::string_view text);

// The fields joined by commas, each as csvField writes it, and a line feed, onto `out`.
void appendCsvRow(std::string& out, std::initializer_list<std::string_view> fields);
void appendCsvRow(std::string& out, std::span<const std::string> fields);

// The first control byte (0x00 to 0x1F, 0x7F) of a text, or nothing. A text that goes into a
// CSV holds none: the readers split lines before cells, and a NUL makes the file no text.
std::optional<unsigned char> controlByte(std::string_view text);

}  // namespace tesselo
