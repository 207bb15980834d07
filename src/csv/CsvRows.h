// The lists and CSVs the fixing commands take from the finders (or from a person who kept
// some of their rows): lines of comma-separated cells, read one row at a time.
#pragma once

#include "basics/Result.h"
#include "basics/TextLines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

struct CsvRow {
    std::size_t line = 0;  // counted from 1 in the file, blank lines included
    std::vector<std::string> cells;
};

// A cell is trimmed of spaces and tabs; one in double quotes may hold commas ("" is a quote
// inside it). Lines end at LF, CR LF or a lone CR; blank lines are passed over, and a
// byte-order mark at the start is skipped. A NUL byte is a problem: the file is no text;
// so is a line of more than 4096 cells.
// The first line is the header, naming the columns, when its first cell neither is nor
// starts with a number (a digit, after a sign or a point); a plain list of numbers has none.
class CsvRows {
  public:
    // The rows of `text`, which the caller keeps while they are read. Problems naming the
    // line ("line 1: ...") when the first line cannot be read: said from the start, before
    // any column is looked for.
    static Result<CsvRows> read(std::string_view text);

    // The header's cells; empty when the first line is a row of data.
    const std::vector<std::string>& header() const { return header_; }
    // The column the header names so (exactly); nothing without a header or such a column.
    std::optional<std::size_t> column(std::string_view name) const;
    // When the header names that column more than once, which one is meant cannot be told:
    // the words saying so ("names the column \"label\" more than once: columns 2 and 3"),
    // else nothing.
    std::optional<std::string> repeated(std::string_view name) const;
    // The next row of data, or nothing after the last; Problems naming the line ("line N:
    // ...") at a line that cannot be read, after which there is nothing more.
    Result<std::optional<CsvRow>> next();

  private:
    explicit CsvRows(std::string_view text);
    Result<std::optional<CsvRow>> readLine();

    TextLines lines_;
    std::vector<std::string> header_;
    std::optional<CsvRow> first_;  // the first line when it is data, handed out first
    bool stopped_ = false;         // at a line that could not be read
};

// Whether a cell is digits only: a whole number, perhaps past every integer type, to be said
// as too large rather than as no number.
bool digitsOnly(std::string_view cell);

// The words that say which line a problem is on: `"FILE", line N: `.
std::string lineOf(const std::string& file, std::size_t line);

}  // namespace tesselo
