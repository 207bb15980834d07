// Line by line; a name is inside the folder when, links followed, its path starts with the
// folder's.
#include "import/Manifest.h"

#include "basics/Text.h"
#include "basics/TextLines.h"
#include "files/ManifestCells.h"

#include <algorithm>
#include <charconv>

namespace tesselo {

namespace fs = std::filesystem;

// Reads a manifest's text into entries line by line and stops at the first bad line, so a caller
// gets either the full list or one message. parseManifest puts each file cell through staysInside
// and each label cell through labelNamed, two tests that also serve callers on their own. The
// first of them resolves links on the disk, so its answer depends on the folder as it is now, not
// on the text alone.
bool staysInside(const fs::path& dir, const std::string& file) {
    const fs::path name = fs::path(file).lexically_normal();
    // Normalizing first folds "a/../../b" to "../b", so looking at the first component is enough
    // to catch a climb.
    if (name.empty() || name.is_absolute() || *name.begin() == "..") return false;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(dir / name, error);
    const fs::path root = fs::weakly_canonical(dir, error);
    // Whole components are compared, not characters: "/data/set2" does not pass as lying inside
    // "/data/set".
    const auto [end, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return !error && end == root.end();
}

std::optional<std::uint8_t> labelNamed(std::string_view name) {
    const auto value = wholeNumber<unsigned>(name);
    // The range is tested before narrowing, as 256 cast to a byte would become 0.
    if (!value || *value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

Result<std::vector<ManifestEntry>> parseManifest(std::string_view text, const fs::path& dir) {
    std::vector<ManifestEntry> entries;
    std::size_t columns = 3;  // index,label,file; with names index,label,name,file
    bool named = false;
    TextLines lines(text);
    for (std::string_view line; lines.next(line);) {
        const std::size_t n = lines.number();
        // With CRLF line ends the return would otherwise become part of the file name, the last
        // cell.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (n == 1) {  // the header: the file is the last column, the label the second
            columns = static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
            if (columns < 3)
                return {Outcome::Problems, "manifest line 1: expected index,label,file"};
            // The last column is cut off first, so "index,label,name,file" is tested as
            // "index,label,name".
            named = columns == 4 && line.substr(0, line.rfind(',')).ends_with(",name");
            continue;
        }
        if (line.empty()) continue;
        const std::string where = "manifest line " + std::to_string(n);
        const auto cells = manifestCells(line, columns);
        if (!cells) return {Outcome::Problems, where + ": expected index,label,file"};
        const std::string_view label = (*cells)[1];
        const std::string_view cell = cells->back();
        // No path is longer; resolving a longer one would take memory by its length.
        if (cell.size() > kMaxManifestPath)
            return {Outcome::Problems, where + ": the file name is " + std::to_string(cell.size()) +
                                           " bytes, longer than a path may be (" +
                                           std::to_string(kMaxManifestPath) + ")"};
        const std::string file(cell);
        if (!staysInside(dir, file))
            return {Outcome::Problems, where + ": \"" + file + "\" is outside the folder; refused"};
        const auto value = labelNamed(label);
        // An empty label is allowed and leaves the entry without one; only text that is no label
        // is refused.
        if (!label.empty() && !value)
            return {Outcome::Problems,
                    where + ": the label \"" + std::string(label) + "\" is not 0-255"};
        ManifestEntry entry{(dir / file).string(), value, std::nullopt};
        if (named) entry.name = (*cells)[2];
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace tesselo
