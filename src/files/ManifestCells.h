// The cells of a manifest.csv as export writes it and import reads it back: the one rule
// both readers split its lines by.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tesselo {

// The headers export writes: without and with the class names' column.
inline constexpr std::string_view kManifestHeader = "index,label,file";
inline constexpr std::string_view kNamedManifestHeader = "index,label,name,file";

// A row's `columns` cells. The file is the last cell and may hold commas (a class folder
// named by an EMNIST mapping's code 44 is ","), so only the first columns - 1 commas end
// cells. Nothing when the row has fewer.
std::optional<std::vector<std::string_view>> manifestCells(std::string_view row,
                                                           std::size_t columns);

}  // namespace tesselo
