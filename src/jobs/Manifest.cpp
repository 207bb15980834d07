// Line by line; a name is inside the folder when, links followed, its path starts with the
// folder's.
#include "jobs/Manifest.h"

#include <algorithm>
#include <charconv>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

// By "..", an absolute name or a link leading out, a name can point outside the folder.
bool staysInside(const fs::path& dir, const std::string& file) {
    const fs::path name = fs::path(file).lexically_normal();
    if (name.empty() || name.is_absolute() || *name.begin() == "..") return false;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(dir / name, error);
    const fs::path root = fs::weakly_canonical(dir, error);
    const auto [end, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return !error && end == root.end();
}

}  // namespace

std::optional<std::uint8_t> labelNamed(std::string_view name) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (name.empty() || error != std::errc{} || end != name.data() + name.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

Result parseManifest(std::string_view text, const fs::path& dir,
                     std::vector<ManifestEntry>& entries) {
    std::size_t n = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (++n == 1) continue;  // the header
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::string where = "manifest line " + std::to_string(n);
        const std::size_t a = line.find(','), b = line.find(',', a + 1);
        if (a == std::string_view::npos || b == std::string_view::npos)
            return {Outcome::Problems, where + ": expected index,label,file"};
        const std::string_view label = line.substr(a + 1, b - a - 1);
        const std::string file(line.substr(b + 1));
        if (!staysInside(dir, file))
            return {Outcome::Problems, where + ": \"" + file + "\" is outside the folder; refused"};
        const auto value = labelNamed(label);
        if (!label.empty() && !value)
            return {Outcome::Problems,
                    where + ": the label \"" + std::string(label) + "\" is not 0-255"};
        entries.push_back({(dir / file).string(), value});
    }
    return {};
}

}  // namespace tesselo
