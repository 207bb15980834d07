// The manifest read as export writes it, line by line, and a walk of the folder that stops
// at the first entry the manifest does not account for.
#include "files/ExportFolder.h"

#include "basics/Text.h"
#include "basics/TextLines.h"
#include "files/ManifestCells.h"
#include "files/Paths.h"
#include "files/WholeFile.h"

#include <set>

namespace tesselo {

namespace fs = std::filesystem;

namespace {

// The picture a manifest line names, when the line is one export writes.
std::optional<fs::path> exportedLine(std::string_view line, bool withName) {
    const auto cells = manifestCells(line, withName ? 4 : 3);
    if (!cells) return std::nullopt;
    // The file is the last cell in both layouts, so back() finds it whether or not a name cell
    // stands before it.
    const std::string_view file = cells->back();
    const std::string_view labelCell = (*cells)[1];
    const auto index = wholeNumber<std::uint32_t>(cells->front());
    const auto label = wholeNumber<unsigned>(labelCell);
    // An empty label is allowed and means no class folder; any other must parse and be at most
    // 255, so 256 is refused.
    if (!index || (!labelCell.empty() && (!label || *label > 255))) return std::nullopt;
    const std::string picture = std::to_string(*index) + ".png";
    if (labelCell.empty()) {
        if (file != picture) return std::nullopt;
        return fs::path(picture);
    }
    // For index 12 and "7/12.png", the 8 characters less the 6 of "12.png" and the slash leave the
    // folder "7".
    if (!file.ends_with("/" + picture)) return std::nullopt;
    const std::string_view folder = file.substr(0, file.size() - picture.size() - 1);
    // The folder must be one plain name, since OutputFolder::commit removes what these paths name
    // and they must not lead out of the export. The explicit length 2 keeps the NUL in the set
    // searched for.
    if (folder.empty() || folder == "." || folder == ".." ||
        folder.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    return fs::path(folder) / picture;
}

}  // namespace

std::optional<std::vector<fs::path>> exportedFiles(std::string_view text) {
    // A last line cut short is refused. Empty text passes here and fails below for want of a
    // header.
    if (!text.empty() && text.back() != '\n') return std::nullopt;
    std::vector<fs::path> files;
    std::optional<bool> withName;
    TextLines lines(text);
    for (std::string_view line; lines.next(line);) {
        if (!withName) {
            if (line != kManifestHeader && line != kNamedManifestHeader) return std::nullopt;
            withName = line == kNamedManifestHeader;
            continue;
        }
        const auto file = exportedLine(line, *withName);
        if (!file) return std::nullopt;
        files.push_back(*file);
    }
    if (!withName) return std::nullopt;
    return files;
}

namespace {

std::optional<std::vector<fs::path>> listedFiles(const fs::path& dir) {
    const Result<std::string> text = readWholeText((dir / "manifest.csv").string());
    if (!text.ok()) return std::nullopt;
    return exportedFiles(*text);
}

Result<void> inTheWay(const std::string& why) {
    return {Outcome::Unwritable, why};
}

}  // namespace

Result<std::vector<fs::path>> earlierExport(const fs::path& dir) {
    // Without a readable manifest nothing in the folder is ours.
    const auto files = listedFiles(dir);
    std::set<fs::path> ours;
    if (files) ours.insert("manifest.csv");
    // "7/12.png" enters both itself and "7", so the walk accepts the class folder too.
    for (const fs::path& file : files ? *files : std::vector<fs::path>{})
        for (fs::path p = file; !p.empty(); p = p.parent_path()) ours.insert(p);
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; it != end; it.increment(error)) {
        if (error) return inTheWay(named(dir) + " cannot be listed: " + error.message());
        const fs::path relative = it->path().lexically_relative(dir);
        const bool linked = it->is_symlink(error);
        // A link is refused even under a listed name, as export's own entries are plain files and
        // folders.
        if (linked || !ours.contains(relative))
            return inTheWay(named(it->path()) + " is in the way");
    }
    // A failed open or step leaves the iterator at the end, so the loop is over and the error
    // shows only here.
    if (error) return inTheWay(named(dir) + " cannot be listed: " + error.message());
    // Reached only for an empty folder: without a manifest `ours` is empty, and the first entry
    // found has already been refused.
    if (!files) return inTheWay("it holds no manifest.csv that export wrote");
    return *files;
}

}  // namespace tesselo
