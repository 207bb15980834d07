// The manifest's "file" column, and a walk of the folder that stops at the first entry the
// manifest does not account for.
#include "files/ExportFolder.h"

#include "files/Paths.h"
#include "files/WholeFile.h"

#include <set>

namespace tesselo {

namespace fs = std::filesystem;

std::optional<std::vector<fs::path>> listedFiles(const fs::path& dir) {
    std::string text;
    if (!readWholeFile((dir / "manifest.csv").string(), text).ok()) return std::nullopt;
    std::vector<fs::path> files;
    std::size_t column = std::string::npos;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        for (std::size_t at = 0;;) {
            const std::size_t comma = line.find(',', at);
            cells.push_back(line.substr(at, comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (column == std::string::npos) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                if (cells[c] == "file") column = c;
            if (column == std::string::npos) return std::nullopt;
        } else if (!line.empty() && column < cells.size()) {
            const fs::path file = fs::path(cells[column]).lexically_normal();
            if (file.is_absolute() || file.empty() || *file.begin() == "..") return std::nullopt;
            files.push_back(file);
        }
    }
    return files;
}

std::optional<std::string> notAnExport(const fs::path& dir) {
    // Without a readable manifest nothing in the folder is ours.
    const auto files = listedFiles(dir);
    std::set<fs::path> ours;
    if (files) ours.insert("manifest.csv");
    for (const fs::path& file : files ? *files : std::vector<fs::path>{})
        for (fs::path p = file; !p.empty(); p = p.parent_path()) ours.insert(p);
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; it != end; it.increment(error)) {
        if (error) return named(dir) + " cannot be listed: " + error.message();
        const fs::path relative = it->path().lexically_relative(dir);
        const bool linked = it->is_symlink(error);
        if (linked || !ours.contains(relative)) return named(it->path()) + " is in the way";
    }
    if (error) return named(dir) + " cannot be listed: " + error.message();
    if (!files) return "it holds no manifest.csv of an export";
    return std::nullopt;
}

}  // namespace tesselo
