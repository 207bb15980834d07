// Cells cut at commas from the left, the rest of the row the last cell.
#include "files/ManifestCells.h"

namespace tesselo {

std::optional<std::vector<std::string_view>> manifestCells(std::string_view row,
                                                           std::size_t columns) {
    std::vector<std::string_view> cells;
    while (cells.size() + 1 < columns) {
        const std::size_t comma = row.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        cells.push_back(row.substr(0, comma));
        row.remove_prefix(comma + 1);
    }
    cells.push_back(row);
    return cells;
}

}  // namespace tesselo
