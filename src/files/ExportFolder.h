// An earlier export recognised by its manifest: the files it lists, and whether a folder
// holds exactly those (so that --force may replace it) or something a user put there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

// The files an export's manifest lists, relative to its folder; nothing without a
// readable manifest that names its "file" column.
std::optional<std::vector<std::filesystem::path>> listedFiles(const std::filesystem::path& dir);

// What stands in the way of replacing `dir` as an earlier export, in words; nothing when it
// holds exactly a manifest.csv and the pictures and class folders it lists (some may be
// gone).
std::optional<std::string> notAnExport(const std::filesystem::path& dir);

}  // namespace tesselo
