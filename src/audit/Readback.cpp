// The CSVs are this program's own, written moments before: a row that does not read is a
// fault of ours, said as such rather than shown as a wrong count.
#include "audit/Readback.h"

#include "csv/CsvRows.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <numeric>

namespace tesselo {
namespace {

// Parses the finders' CSV text into the numbers and lists the page shows. The three readers share
// one loop: next() yields an error, an empty optional at the end, or a row, and the first bad row
// ends the reading with an error made here that names its line. readPairs also feeds each pair to
// Groups, and countGroups turns the joined images into groups once all rows are in.
Result<void> ours(const std::string& what) {
    return {Outcome::Unreadable, "a finder's list could not be read back: " + what};
}

// The whole cell must be one number: an empty cell, "12x", "-1" and 4294967296, which is past 32
// bits, all return false.
bool number(const std::string& cell, std::uint32_t& value) {
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return error == std::errc{} && end == cell.data() + cell.size();
}

// Images joined by pairs, through a union-find over both sets' images (the second's
// numbered after the first's).
class Groups {
  public:
    void join(std::uint64_t a, std::uint64_t b) {
        a = root(a), b = root(b);
        // The smaller root becomes the parent, so a group's root is its smallest image. Joining 5
        // with 9 and then 2 with 9 puts 5 under 2, and the group is 2, 5, 9.
        if (a != b) up_[std::max(a, b)] = std::min(a, b);
    }
    std::map<std::uint64_t, std::vector<std::uint64_t>> all() {
        std::map<std::uint64_t, std::vector<std::uint64_t>> groups;
        // The map runs in ascending order, so members come out sorted. Each image is already a
        // key, so root() inserts nothing during the loop.
        for (const auto& [image, ignored] : up_) groups[root(image)].push_back(image);
        return groups;
    }

  private:
    std::uint64_t root(std::uint64_t i) {
        // An image first seen becomes its own root; a known one keeps its parent. Images in no
        // pair are therefore never held here.
        auto at = up_.try_emplace(i, i).first;
        while (at->second != at->first) at = up_.find(at->second);
        return at->first;
    }
    std::map<std::uint64_t, std::uint64_t> up_;
};

void countGroups(Groups& joined, std::uint32_t count, PairFindings& found) {
    std::vector<std::vector<std::uint64_t>> groups;
    for (auto& [root, members] : joined.all()) groups.push_back(std::move(members));
    found.groups = groups.size();
    found.images = 0;
    for (const auto& g : groups) found.images += g.size();
    // Largest groups first; those of equal size stay in order of their smallest image.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& x, const auto& y) { return x.size() > y.size(); });
    found.firstCount = count;
    found.largestGroups = std::move(groups);
}

}  // namespace

Result<PairFindings> readPairs(const std::string& csv, std::uint32_t count, bool between) {
    PairFindings found;
    found.between = between;
    Result<CsvRows> read = CsvRows::read(csv);
    if (!read.ok()) return ours(read.error().message);
    CsvRows& rows = *read;
    // The label columns are optional; label_b is taken to be the cell right after label_a.
    const auto labelA = rows.column("label_a");
    Groups joined;
    for (;;) {
        Result<std::optional<CsvRow>> next = rows.next();
        if (!next.ok()) return ours(next.error().message);
        if (!*next) break;
        const CsvRow& row = **next;
        PairRow pair;
        if (row.cells.size() < 3 || !number(row.cells[0], pair.a) || !number(row.cells[1], pair.b))
            return ours("line " + std::to_string(row.line));
        pair.rms = row.cells[2];
        if (labelA && row.cells.size() > *labelA + 1) {
            std::uint32_t a = 0, b = 0;
            if (!number(row.cells[*labelA], a) || !number(row.cells[*labelA + 1], b))
                return ours("line " + std::to_string(row.line));
            pair.labelA = static_cast<std::uint8_t>(a);
            pair.labelB = static_cast<std::uint8_t>(b);
            if (a != b) ++found.disagree;
        }
        // Compares the text as written, so identical here means a distance shown as 0.000.
        if (pair.rms == "0.000") ++found.identical;
        // Two sets both number from 0, so the second's images are shifted past the first's: with a
        // count of 60000, image 7 of the second becomes 60007. The sum is made in 64 bits so it
        // cannot wrap.
        joined.join(pair.a, found.between ? std::uint64_t{count} + pair.b : pair.b);
        found.pairs.push_back(std::move(pair));
    }
    countGroups(joined, count, found);
    return found;
}

Result<std::vector<SuspectRow>> readSuspects(const std::string& csv) {
    std::vector<SuspectRow> suspects;
    Result<CsvRows> read = CsvRows::read(csv);
    if (!read.ok()) return ours(read.error().message);
    CsvRows& rows = *read;
    for (;;) {
        Result<std::optional<CsvRow>> next = rows.next();
        if (!next.ok()) return ours(next.error().message);
        if (!*next) break;
        const CsvRow& row = **next;
        SuspectRow s;
        std::uint32_t label = 0, predicted = 0;
        // Exactly six cells: five whole numbers, then the distance, which is kept as text so the
        // page shows what the CSV says.
        if (row.cells.size() != 6 || !number(row.cells[0], s.index) ||
            !number(row.cells[1], label) || !number(row.cells[2], predicted) ||
            !number(row.cells[3], s.agree) || !number(row.cells[4], s.nearest))
            return ours("line " + std::to_string(row.line));
        s.label = static_cast<std::uint8_t>(label);
        s.predicted = static_cast<std::uint8_t>(predicted);
        s.rms = row.cells[5];
        suspects.push_back(std::move(s));
    }
    return suspects;
}

Result<std::vector<std::vector<std::uint32_t>>> readNeighbours(const std::string& csv) {
    std::vector<std::vector<std::uint32_t>> out;
    Result<CsvRows> read = CsvRows::read(csv);
    if (!read.ok()) return ours(read.error().message);
    CsvRows& rows = *read;
    // A row is the image, its k neighbours and k more cells, so a header of 11 gives k = 5.
    const std::size_t k = (rows.header().size() - 1) / 2;
    for (;;) {
        Result<std::optional<CsvRow>> next = rows.next();
        if (!next.ok()) return ours(next.error().message);
        if (!*next) break;
        const CsvRow& row = **next;
        if (row.cells.size() != 2 * k + 1) return ours("line " + std::to_string(row.line));
        std::vector<std::uint32_t> neighbours(k);
        // Only the neighbours are read. The image's own number in cell 0 is not, so a list's place
        // in the result is its row's place in the CSV.
        for (std::size_t n = 0; n < k; ++n)
            if (!number(row.cells[1 + n], neighbours[n]))
                return ours("line " + std::to_string(row.line));
        out.push_back(std::move(neighbours));
    }
    return out;
}

}  // namespace tesselo
