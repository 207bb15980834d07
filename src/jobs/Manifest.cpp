// Line by line; a name is inside the folder when, links followed, its path starts with the
// folder's.
#include "jobs/Manifest.h"

#include "basics/Text.h"

#include <algorithm>
#include <charconv>

namespace tesselo {

namespace fs = std::filesystem;

// Normalising first folds inner steps, so "a/../../x" becomes "../x" and a look at the first
// component is enough to refuse it. That works on text alone; the canonical paths below catch
// links that lead out of the folder.
bool staysInside(const fs::path& dir, const std::string& file) {
    const fs::path name = fs::path(file).lexically_normal();
    if (name.empty() || name.is_absolute() || *name.begin() == "..") return false;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(dir / name, error);
    const fs::path root = fs::weakly_canonical(dir, error);
    // The comparison goes component by component, not character by character: "/data/set2/x.png"
    // does not count as inside "/data/set", because "set2" differs from "set".
    const auto [end, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return !error && end == root.end();
}

std::optional<std::uint8_t> labelNamed(std::string_view name) {
    const auto value = wholeNumber<unsigned>(name);
    // The range is checked before the cast, which would otherwise turn 256 into label 0.
    if (!value || *value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// Entries are appended as lines pass, so after a failure the vector still holds those before the
// bad line.
Result parseManifest(std::string_view text, const fs::path& dir,
                     std::vector<ManifestEntry>& entries) {
    std::size_t n = 0;
    std::size_t columns = 3;  // index,label,file; with names index,label,name,file
    bool named = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // For a last line without a newline, end is the text's size, so start moves past it and
        // the loop ends.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (++n == 1) {  // the header: the file is the last column, the label the second
            columns = static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
            if (columns < 3)
                return {Outcome::Problems, "manifest line 1: expected index,label,file"};
            // The third column is kept as a name only for a four-column header such as
            // "index,label,name,file"; in other layouts the extra columns are skipped.
            named = columns == 4 && line.substr(0, line.rfind(',')).ends_with(",name");
            continue;
        }
        if (line.empty()) continue;
        const std::string where = "manifest line " + std::to_string(n);
        // The first columns - 1 commas end the cells; the file name may hold more.
        std::vector<std::size_t> commas;
        for (std::size_t at = line.find(',');
             at != std::string_view::npos && commas.size() < columns - 1;
             at = line.find(',', at + 1))
            commas.push_back(at);
        // With three columns, "5,2,a,b.png" stops after the commas at 1 and 3, leaving the label
        // "2" and the file "a,b.png". This check also makes the indexing of commas below valid.
        if (commas.size() < columns - 1)
            return {Outcome::Problems, where + ": expected index,label,file"};
        const std::string_view label = line.substr(commas[0] + 1, commas[1] - commas[0] - 1);
        const std::string_view cell = line.substr(commas.back() + 1);
        // No path is longer; resolving a longer one would take memory by its length.
        if (cell.size() > kMaxManifestPath)
            return {Outcome::Problems, where + ": the file name is " + std::to_string(cell.size()) +
                                           " bytes, longer than a path may be (" +
                                           std::to_string(kMaxManifestPath) + ")"};
        const std::string file(cell);
        if (!staysInside(dir, file))
            return {Outcome::Problems, where + ": \"" + file + "\" is outside the folder; refused"};
        const auto value = labelNamed(label);
        // An empty label cell is accepted and means no label; text that is there but is not a
        // number from 0 to 255 is an error.
        if (!label.empty() && !value)
            return {Outcome::Problems,
                    where + ": the label \"" + std::string(label) + "\" is not 0-255"};
        ManifestEntry entry{(dir / file).string(), value, std::nullopt};
        // A named manifest has four columns, so three commas were collected and commas[2] exists.
        if (named) entry.name = line.substr(commas[1] + 1, commas[2] - commas[1] - 1);
        entries.push_back(std::move(entry));
    }
    return {};
}

}  // namespace tesselo
