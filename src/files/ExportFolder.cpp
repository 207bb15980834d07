// The manifest read as export writes it, line by line, and a walk of the folder that stops
// at the first entry the manifest does not account for.
#include "files/ExportFolder.h"

#include "files/Paths.h"
#include "files/WholeFile.h"

#include "basics/Text.h"

#include <set>

namespace tesselo {

namespace fs = std::filesystem;

namespace {

// The picture a manifest line names, when the line is one export writes.
std::optional<fs::path> exportedLine(std::string_view line, bool withName) {
    std::string_view cells[4];
    const std::size_t columns = withName ? 4 : 3;
    // The first columns - 1 commas end the cells; a class folder may hold more.
    for (std::size_t c = 0; c + 1 < columns; ++c) {
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        cells[c] = line.substr(0, comma);
        line.remove_prefix(comma + 1);
    }
    const std::string_view file = line;
    const auto index = wholeNumber<std::uint32_t>(cells[0]);
    const auto label = wholeNumber<unsigned>(cells[1]);
    if (!index || (!cells[1].empty() && (!label || *label > 255))) return std::nullopt;
    const std::string picture = std::to_string(*index) + ".png";
    if (cells[1].empty()) {
        if (file != picture) return std::nullopt;
        return fs::path(picture);
    }
    if (!file.ends_with("/" + picture)) return std::nullopt;
    const std::string_view folder = file.substr(0, file.size() - picture.size() - 1);
    if (folder.empty() || folder == "." || folder == ".." ||
        folder.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    return fs::path(folder) / picture;
}

}  // namespace

std::optional<std::vector<fs::path>> exportedFiles(std::string_view text) {
    if (!text.empty() && text.back() != '\n') return std::nullopt;
    std::vector<fs::path> files;
    std::optional<bool> withName;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!withName) {
            if (line != "index,label,file" && line != "index,label,name,file") return std::nullopt;
            withName = line.size() > std::string_view("index,label,file").size();
            continue;
        }
        const auto file = exportedLine(line, *withName);
        if (!file) return std::nullopt;
        files.push_back(*file);
    }
    if (!withName) return std::nullopt;
    return files;
}

std::optional<std::vector<fs::path>> listedFiles(const fs::path& dir) {
    std::string text;
    if (!readWholeFile((dir / "manifest.csv").string(), text).ok()) return std::nullopt;
    return exportedFiles(text);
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
    if (!files) return "it holds no manifest.csv that export wrote";
    return std::nullopt;
}

}  // namespace tesselo
