// Splitting lines and cells, and reading each cell as a whole number.
#include "sets/ValuesCsv.h"

#include "basics/TextLines.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tesselo {
namespace {

// Turns comma-separated text into rows of doubles and stops at the first fault. parseValuesCsv
// takes the lines in turn, cells cuts each at its commas, and number reads each piece once trim
// has taken the blanks off its ends. A fault is worded into `problem` and returned at once with
// the rows read before it still in `rows`, so `problem` has to be looked at before the rows are
// used.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A cell's number; nothing when it is not one, infinity when it is one too large for a double.
std::optional<double> number(std::string_view cell) {
    cell = trim(cell);
    // std::from_chars refuses a leading '+', so it is taken off here and "+5" reads as 5.
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // This comes before the range test because from_chars moves `end` past a number it cannot
    // hold: "1e999" passes here and becomes infinity below, while "12abc" stops at the 'a' and is
    // no number.
    if (cell.empty() || end != cell.data() + cell.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return HUGE_VAL;
    if (error != std::errc{}) return std::nullopt;
    return value;
}

std::vector<std::string_view> cells(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        // After the last comma `comma` is npos, and substr cuts the huge length to what is left.
        // Empty cells are kept: "1,,2" gives three cells and "1," gives two.
        out.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

std::string where(std::size_t line, std::size_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

ValuesCsv parseValuesCsv(std::string_view text, std::uint64_t maxRows) {
    ValuesCsv csv;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
    std::size_t columns = 0;
    TextLines lines(text);
    for (std::string_view untrimmed; lines.next(untrimmed);) {
        const std::string_view line = trim(untrimmed);
        const std::size_t lineNumber = lines.number();
        if (line.empty()) continue;
        const auto parts = cells(line);
        std::vector<double> row;
        for (std::size_t c = 0; c < parts.size(); ++c) {
            const auto value = number(parts[c]);
            if (!value) {
                if (lineNumber == 1) break;  // a header row
                csv.problem = where(lineNumber, c + 1) + ": \"" + std::string(trim(parts[c])) +
                              "\" is not a number";
                return csv;
            }
            // from_chars also accepts "inf" and "nan", which isfinite turns away. Only the integer
            // part is compared, so 2147483647.9 passes and 2147483648 does not.
            if (!std::isfinite(*value) || std::trunc(*value) < INT32_MIN ||
                std::trunc(*value) > INT32_MAX) {
                csv.problem = where(lineNumber, c + 1) + ": " + std::string(trim(parts[c])) +
                              " is out of range: it does not fit a 32-bit integer";
                return csv;
            }
            row.push_back(*value);
        }
        if (row.size() != parts.size()) continue;  // the header row
        // A line has at least one cell, so zero can only mean that no data row has come yet.
        if (columns == 0) columns = row.size();
        if (row.size() > kMaxValueColumns) {
            csv.problem = "line " + std::to_string(lineNumber) + " has " +
                          std::to_string(row.size()) + " columns; at most 20 are shown";
            return csv;
        }
        if (row.size() != columns) {
            csv.problem = "line " + std::to_string(lineNumber) + " has " +
                          std::to_string(row.size()) + " columns, the first row " +
                          std::to_string(columns);
            return csv;
        }
        // Tested before the row is added: with `maxRows` 3, the fourth data row is the problem.
        // Fewer rows than that are no problem here.
        if (csv.rows.size() == maxRows) {
            csv.problem = "line " + std::to_string(lineNumber) + " is one row more than the " +
                          std::to_string(maxRows) + " images";
            return csv;
        }
        csv.rows.push_back(std::move(row));
    }
    return csv;
}

}  // namespace tesselo
