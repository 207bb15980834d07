// The header says how many neighbours a row holds; every row is checked against the sets
// before a single one is taken.
#include "knn/NeighbourRows.h"

#include "basics/Text.h"
#include "csv/CsvRows.h"
#include "files/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tesselo {
namespace {

// K from a header index,neighbour_1..neighbour_K,rms_1..rms_K; nothing for another header.
std::optional<std::uint32_t> neighboursInHeader(const std::vector<std::string>& header) {
    // A good header has an odd number of cells, one for the index and two halves of equal length.
    // Three cells is the least, so a returned K is at least 1; 21 cells give K = 10.
    if (header.size() < 3 || header.size() % 2 == 0 || header[0] != "index") return std::nullopt;
    const std::size_t k = (header.size() - 1) / 2;
    // `header[k + n]` stays in range because the header has exactly 1 + 2K cells, so its last
    // index is 2K.
    for (std::size_t n = 1; n <= k; ++n)
        if (header[n] != "neighbour_" + std::to_string(n) ||
            header[k + n] != "rms_" + std::to_string(n))
            return std::nullopt;
    return static_cast<std::uint32_t>(k);
}

// Holds references, so the path and the `NeighbourRows` given must outlive the reader.
// `byFileNumber` starts empty and is filled by `readNeighbourRows` before the first `take`, and it
// is consulted only when `how.numbers` is set.
struct RowReader {
    const std::string& path;
    const NeighbourRows& how;
    std::uint32_t inFile;  // neighbours a row of the file holds
    std::unordered_map<std::uint32_t, std::uint32_t> byFileNumber;

    Result<void> bad(const CsvRow& row, const std::string& what) const {
        return {Outcome::Unreadable, lineOf(path, row.line) + what};
    }

    // The neighbour a cell names, in the numbers of the neighbours' set.
    std::optional<std::uint32_t> neighbour(const std::string& cell) const {
        const auto n = wholeNumber<std::uint32_t>(cell);
        // Without a list of numbers the cell is passed on as read, even when it is past the set's
        // end; `take` does the range check.
        if (!n || !how.numbers) return n;
        const auto it = byFileNumber.find(*n);
        if (it == byFileNumber.end()) return std::nullopt;
        return it->second;
    }

    // Checks row `i` and converts it. Only the first `how.k` neighbours and distances are looked
    // at; the file's further ones count towards the number of cells but are not parsed.
    Result<std::vector<Neighbour>> take(const CsvRow& row, std::uint32_t i) const {
        if (row.cells.size() != 1 + 2 * std::size_t{inFile})
            return bad(row, "holds " + std::to_string(row.cells.size()) + " cells, the header " +
                                std::to_string(1 + 2 * inFile));
        // An empty optional never equals `i`, so a first cell that is not a whole number is
        // refused here too.
        if (wholeNumber<std::uint32_t>(row.cells[0]) != i)
            return bad(row, "the row of image " + std::to_string(i) + " was expected here");
        std::vector<Neighbour> out;
        double previous = 0;
        for (std::uint32_t n = 0; n < how.k; ++n) {
            const auto j = neighbour(row.cells[1 + n]);
            // `!j` has to come first, since the other tests read `*j`. Past this test `*j` is an
            // index in the neighbours' set.
            if (!j || *j >= how.candidates || (how.withinOneSet && *j == i))
                return bad(row, "\"" + row.cells[1 + n] + "\" is no neighbour of image " +
                                    std::to_string(i) + " in the sets given");
            for (const Neighbour& before : out)
                if (before.index == *j)
                    return bad(row, "image " + row.cells[1 + n] + " is named twice in the row");
            // The distances begin after all the neighbours the file holds, not after the k taken:
            // with 10 in the file and k = 3, the first distance is in cell 11.
            const auto rms = decimalNumber(row.cells[1 + inFile + n]);
            // `previous` starts at 0, so the first comparison also refuses a negative distance.
            // Equal distances pass.
            if (!rms || *rms < previous || *rms > 255)
                return bad(row, "the distances are not a row of knn's, nearest first");
            previous = *rms;
            // Undoes rms = sqrt(squares / imageBytes). The file's rounding is not recovered: a sum
            // of 1000 over 784 bytes is written as 1.129 and comes back as 999.
            out.push_back(
                {static_cast<std::uint64_t>(std::llround(*rms * *rms * how.imageBytes)), *j});
        }
        return out;
    }
};

}  // namespace

Result<NeighbourTable> readNeighbourRows(const std::string& path, const NeighbourRows& how) {
    const Result<std::string> read = readWholeText(path);
    if (!read.ok()) return read.error();
    const std::string& text = *read;
    Result<CsvRows> opened = CsvRows::read(text);
    // The header is looked at only if the CSV opened, so an empty `inFile` stands for both
    // failures, and `*opened` may be used once the test below has passed.
    const auto inFile = opened.ok() ? neighboursInHeader(opened->header()) : std::nullopt;
    if (!inFile)
        return {Outcome::Unreadable, "\"" + path +
                                         "\" is not a CSV of knn --neighbours: its header is not "
                                         "index,neighbour_1..K,rms_1..K"};
    CsvRows& rows = *opened;
    NeighbourRows wanted = how;
    if (wanted.k == 0) wanted.k = *inFile;
    // An image cannot be its own candidate within one set, so one fewer is left. The test for zero
    // keeps the unsigned subtraction from wrapping to 4294967295.
    const std::uint32_t others =
        how.withinOneSet && how.candidates > 0 ? how.candidates - 1 : how.candidates;
    const std::uint32_t most = std::min(kMaxNeighbours, others);
    if (wanted.k > most)
        return {Outcome::Usage, "\"" + path + "\" holds " + std::to_string(*inFile) +
                                    " neighbours an image, more than the " + std::to_string(most) +
                                    " the sets given can have"};
    if (wanted.k > *inFile)
        return {Outcome::Usage, "\"" + path + "\" holds " + std::to_string(*inFile) +
                                    " neighbours an image: -k " + std::to_string(wanted.k) +
                                    " needs " + std::to_string(wanted.k) + " at least"};
    // The reader is given `wanted`, not `how`, because a k of 0 has been replaced there by the
    // file's own count.
    RowReader reader{path, wanted, *inFile, {}};
    if (how.numbers)
        for (std::uint32_t j = 0; j < how.numbers->size(); ++j)
            reader.byFileNumber.emplace((*how.numbers)[j], j);
    NeighbourTable table(how.images, wanted.k);
    std::uint64_t held = 0;
    for (;; ++held) {
        const Result<std::optional<CsvRow>> next = rows.next();
        if (!next.ok()) return {Outcome::Unreadable, "\"" + path + "\", " + next.error().message};
        if (!*next) break;
        // Also keeps `setRow` within the table's rows. Surplus rows must still parse as CSV, but
        // their contents are not checked.
        if (held >= how.images) continue;  // counted, to say how many there are
        const Result<std::vector<Neighbour>> row =
            reader.take(**next, static_cast<std::uint32_t>(held));
        if (!row.ok()) return row.error();
        table.setRow(static_cast<std::uint32_t>(held), *row);
    }
    // Reached only at the end of the file, so `held` is the full count of rows, whether too few or
    // too many.
    if (held != how.images)
        return {Outcome::Usage, "\"" + path + "\" holds the neighbours of " + std::to_string(held) +
                                    " images, the image set " + std::to_string(how.images)};
    return table;
}

}  // namespace tesselo
