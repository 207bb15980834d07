// Cells split by hand: a quoted cell is read up to its closing quote, so a class name with
// a comma survives a spreadsheet's saving; a quote left open is a problem, not a guess.
#include "csv/CsvRows.h"

#include <algorithm>
#include <charconv>

namespace tesselo {
namespace {

// A line of commas alone would otherwise hold a cell for each byte: 40 times the file.
constexpr std::size_t kMaxCells = 4096;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The cells of one line into `cells`; the problem's words when the line cannot be read.
std::string splitCells(std::string_view line, std::vector<std::string>& cells) {
    cells.clear();
    // A compressed or UTF-16 file read as text would give no number, or a header and no rows.
    if (line.find('\0') != std::string_view::npos)
        return "a NUL byte: lists and CSVs are plain text, not compressed or UTF-16";
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && blank(line[at])) ++at;
        std::string cell;
        if (at < line.size() && line[at] == '"') {
            for (++at;; ++at) {
                if (at >= line.size()) return "a quote is not closed";
                if (line[at] != '"') {
                    cell += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == '"') {
                    cell += '"';
                    ++at;
                } else {
                    break;
                }
            }
            ++at;
            while (at < line.size() && blank(line[at])) ++at;
            if (at < line.size() && line[at] != ',') return "text follows a closing quote";
        } else {
            const std::size_t comma = std::min(line.find(',', at), line.size());
            cell = trim(line.substr(at, comma - at));
            at = comma;
        }
        cells.push_back(std::move(cell));
        if (at >= line.size()) return {};
        if (cells.size() == kMaxCells)
            return "more than " + std::to_string(kMaxCells) +
                   " cells; a list or CSV read here has fewer";
        ++at;  // the comma
    }
}

// Whether a cell starts as a number does: a digit, after a sign or a point. A first line
// that does ("5 7 9", "12a") is data whose problem is said, not a header hiding the list.
bool startsAsNumber(std::string_view cell) {
    if (cell.starts_with('+') || cell.starts_with('-')) cell.remove_prefix(1);
    if (cell.starts_with('.')) cell.remove_prefix(1);
    return !cell.empty() && cell.front() >= '0' && cell.front() <= '9';
}

// Whether a cell is written as a number, a whole one or not, of any sign.
bool isNumber(std::string_view cell) {
    if (cell.starts_with('+')) cell.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return !cell.empty() && end == cell.data() + cell.size() &&
           error != std::errc::invalid_argument;
}

}  // namespace

namespace {

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

}  // namespace

// A line ends at LF, CR LF, or a CR alone (a spreadsheet's "CSV (Macintosh)").
CsvRows::CsvRows(std::string_view text)
    : lines_(withoutByteOrderMark(text), LineBreaks::AnyConvention) {}

Result<CsvRows> CsvRows::read(std::string_view text) {
    CsvRows rows(text);
    Result<std::optional<CsvRow>> first = rows.readLine();
    if (!first.ok()) return first.error();
    if (!*first) return rows;
    if (startsAsNumber((*first)->cells.front()) || isNumber((*first)->cells.front()))
        rows.first_ = std::move(*first);
    else
        rows.header_ = std::move((*first)->cells);
    return rows;
}

std::optional<std::size_t> CsvRows::column(std::string_view name) const {
    const auto found = std::find(header_.begin(), header_.end(), name);
    if (found == header_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - header_.begin());
}

std::optional<std::string> CsvRows::repeated(std::string_view name) const {
    std::vector<std::string> at;
    for (std::size_t k = 0; k < header_.size(); ++k)
        if (header_[k] == name) at.push_back(std::to_string(k + 1));
    if (at.size() < 2) return std::nullopt;
    std::string said = "names the column \"" + std::string(name) + "\" more than once: columns ";
    for (std::size_t k = 0; k < at.size(); ++k)
        said += (k == 0 ? "" : k + 1 == at.size() ? " and " : ", ") + at[k];
    return said;
}

Result<std::optional<CsvRow>> CsvRows::readLine() {
    for (std::string_view line; !stopped_ && lines_.next(line);) {
        if (trim(line).empty()) continue;
        CsvRow row;
        row.line = lines_.number();
        if (std::string why = splitCells(line, row.cells); !why.empty()) {
            stopped_ = true;
            return {Outcome::Problems, "line " + std::to_string(row.line) + ": " + why};
        }
        return std::optional<CsvRow>(std::move(row));
    }
    return std::optional<CsvRow>();
}

Result<std::optional<CsvRow>> CsvRows::next() {
    if (first_) {
        std::optional<CsvRow> row = std::move(first_);
        first_.reset();
        return row;
    }
    return readLine();
}

bool digitsOnly(std::string_view cell) {
    return !cell.empty() && cell.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string lineOf(const std::string& file, std::size_t line) {
    return "\"" + file + "\", line " + std::to_string(line) + ": ";
}

}  // namespace tesselo
