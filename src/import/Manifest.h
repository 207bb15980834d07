// The manifest.csv of an exported folder ("index,label,file", one picture a line) read
// back: each picture's path and label. A picture must lie inside the folder, so a folder
// someone sends cannot pull files from the rest of the disk.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

struct ManifestEntry {
    std::string path;                   // inside the folder
    std::optional<std::uint8_t> label;  // none when the column is empty
    std::optional<std::string> name;    // the class name, in a manifest with a name column
};

// A manifest's file names are at most as long as a path may be.
inline constexpr std::size_t kMaxManifestPath = 4096;

// Problems name the line ("manifest line 3: ...").
Result<std::vector<ManifestEntry>> parseManifest(std::string_view text,
                                                 const std::filesystem::path& dir);

// Whether `file`, relative to `dir`, stays inside it, links followed: "..", an absolute name
// or a link leading out make it point elsewhere.
bool staysInside(const std::filesystem::path& dir, const std::string& file);

// A label as a folder or a manifest writes it: a number 0-255.
std::optional<std::uint8_t> labelNamed(std::string_view name);

}  // namespace tesselo
