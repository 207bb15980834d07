// Cells cut at commas from the left, a quoted one read to its closing quote, the rest of the
// row the last cell.
#include "files/ManifestCells.h"

namespace tesselo {
namespace {

// The quoted cell at the start of `row` into `cell`, `row` left after its closing quote;
// false when the quote is not closed.
bool quotedCell(std::string_view& row, std::string& cell) {
    for (std::size_t at = 1; at < row.size(); ++at) {
        if (row[at] != '"') {
            cell += row[at];
        } else if (at + 1 < row.size() && row[at + 1] == '"') {
            cell += '"';
            ++at;
        } else {
            row.remove_prefix(at + 1);
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::vector<std::string>> manifestCells(std::string_view row, std::size_t columns) {
    std::vector<std::string> cells;
    while (cells.size() < columns) {
        const bool last = cells.size() + 1 == columns;
        std::string cell;
        if (row.starts_with('"')) {
            if (!quotedCell(row, cell)) return std::nullopt;
            if (!last && !row.starts_with(',')) return std::nullopt;
            if (last && !row.empty()) return std::nullopt;
        } else {
            const std::size_t comma = last ? row.size() : row.find(',');
            if (comma == std::string_view::npos) return std::nullopt;
            cell = row.substr(0, comma);
            row.remove_prefix(comma);
        }
        cells.push_back(std::move(cell));
        if (!last) row.remove_prefix(1);  // the comma
    }
    return cells;
}

}  // namespace tesselo
