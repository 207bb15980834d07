// An earlier export recognised by what only export writes: its manifest's exact header and
// columns, and pictures named as export names them; whether a folder holds exactly those (so
// that --force may replace it) or something a user put there.
#pragma once

#include "basics/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

// The pictures a manifest lists, relative to its folder, when the text is exactly what
// export writes: the header "index,label,file" or "index,label,name,file", then one line a
// picture, each ended by a line feed, the index a whole number, the label empty or 0-255,
// and the file "<index>.png" without a label or "<class folder>/<index>.png" with one.
// Nothing for any other text.
std::optional<std::vector<std::filesystem::path>> exportedFiles(std::string_view manifest);

// Done when `dir` holds exactly a manifest.csv of export and the pictures and class folders
// it lists (some may be gone), so that it may be replaced as an earlier export; otherwise
// Unwritable, saying what stands in the way, for the caller to say of which output. The
// manifest is read once: the files it lists, relative to `dir`.
Result<std::vector<std::filesystem::path>> earlierExport(const std::filesystem::path& dir);

}  // namespace tesselo
