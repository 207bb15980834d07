// One row at a time: what is held is the file's text and what the caller keeps of it.
#include "sets/ImageList.h"

#include "basics/Text.h"
#include "csv/CsvRows.h"
#include "files/WholeFile.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tesselo {
namespace {

Result<void> problem(const std::string& text) {
    return {Outcome::Problems, text};
}

// The columns of image numbers the finders write that name images of two sets, or an image
// and its neighbours: a list with more than one of them says nothing of which to take.
std::vector<std::string> imageColumnsOf(const std::vector<std::string>& header) {
    const auto has = [&](std::string_view name) {
        return std::find(header.begin(), header.end(), name) != header.end();
    };
    std::vector<std::string> found;
    if (has("a") && has("b")) found = {"a", "b"};
    if (!has("index")) return found;
    for (const std::string& name : header)
        if (name == "nearest" || name.starts_with("neighbour_")) found.push_back(name);
    if (found.size() > (has("a") && has("b") ? 2u : 0u)) found.insert(found.begin(), "index");
    return found;
}

// Which cell of a row holds the numbers: the first, unless the header names the column, or
// names several image columns, which the caller must choose from.
Result<std::size_t> columnOf(const CsvRows& rows, const std::string& path,
                             const std::optional<std::string>& column) {
    if (!column) {
        const std::vector<std::string> several = imageColumnsOf(rows.header());
        if (several.empty()) return std::size_t{0};
        std::string named;
        for (const std::string& name : several) named += (named.empty() ? "" : ", ") + name;
        return Result<void>{Outcome::Usage, "\"" + path + "\" names images in several columns (" +
                                                named + "): say which with --column"};
    }
    if (rows.header().empty())
        return problem("\"" + path + "\" has no header line, so no column is named \"" + *column +
                       "\"");
    const auto found = rows.column(*column);
    if (!found) {
        std::string named;
        for (const std::string& name : rows.header()) named += (named.empty() ? "" : ", ") + name;
        return problem("\"" + path + "\" has no column \"" + *column + "\"; its columns: " + named);
    }
    if (const auto twice = rows.repeated(*column)) return problem("\"" + path + "\" " + *twice);
    return *found;
}

}  // namespace

Result<void> readImageList(const std::string& path, const std::optional<std::string>& column,
                           std::uint32_t count, const TakeListed& take) {
    const Result<std::string> read = readWholeText(path);
    if (!read.ok()) return read.error();
    const std::string& text = *read;
    Result<CsvRows> opened = CsvRows::read(text);
    if (!opened.ok()) return problem("\"" + path + "\", " + opened.error().message);
    CsvRows& rows = *opened;
    const Result<std::size_t> columnAt = columnOf(rows, path, column);
    if (!columnAt.ok()) return columnAt.error();
    const std::size_t at = *columnAt;
    for (;;) {
        const Result<std::optional<CsvRow>> next = rows.next();
        if (!next.ok()) return problem("\"" + path + "\", " + next.error().message);
        if (!*next) return {};
        const CsvRow& row = **next;
        const std::string where = lineOf(path, row.line);
        if (at >= row.cells.size())
            return problem(where + "it has no column " + std::to_string(at + 1));
        const std::string& cell = row.cells[at];
        const auto image = wholeNumber<std::uint64_t>(cell);
        if (!image && !digitsOnly(cell))
            return problem(where + "\"" + cell + "\" is not an image number");
        if (!image || *image >= count)
            return problem(where + "image " + cell + " is past the last image (" +
                           std::to_string(count) + " images)");
        if (std::string why = take(static_cast<std::uint32_t>(*image)); !why.empty())
            return problem(where + why);
    }
}

}  // namespace tesselo
