// The cells of a manifest.csv as export writes it and import reads it back: the one rule
// both readers split its lines by.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

// The headers export writes: without and with the class names' column.
inline constexpr std::string_view kManifestHeader = "index,label,file";
inline constexpr std::string_view kNamedManifestHeader = "index,label,name,file";

// A row's `columns` cells. A cell in double quotes holds commas and quotes (doubled), as
// export writes a name or a folder with one; a comma or the row's end follows its closing
// quote. A bare last cell is the rest of the row, commas and all, as an earlier export wrote
// a class folder named "," (an EMNIST mapping's code 44). Nothing when the row has fewer
// cells, or a quote is left open or followed by text.
std::optional<std::vector<std::string>> manifestCells(std::string_view row, std::size_t columns);

}  // namespace tesselo
