// Quoting only where a reader would otherwise split or trim the field, so that a CSV of
// numbers and plain names reads as it always did.
#include "csv/CsvFields.h"

namespace tesselo {
namespace {

bool needsQuotes(std::string_view text) {
    if (text.find_first_of(",\"\r\n") != std::string_view::npos) return true;
    const auto padding = [](char c) { return c == ' ' || c == '\t'; };
    return !text.empty() && (padding(text.front()) || padding(text.back()));
}

}  // namespace

std::string csvField(std::string_view text) {
    if (!needsQuotes(text)) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

template <class Fields>
void appendRow(std::string& out, const Fields& fields) {
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) out += ',';
        out += csvField(field);
        first = false;
    }
    out += '\n';
}

}  // namespace

void appendCsvRow(std::string& out, std::initializer_list<std::string_view> fields) {
    appendRow(out, fields);
}

void appendCsvRow(std::string& out, std::span<const std::string> fields) {
    appendRow(out, fields);
}

std::optional<unsigned char> controlByte(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return byte;
    }
    return std::nullopt;
}

}  // namespace tesselo
