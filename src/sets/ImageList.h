// Image numbers listed in a file: a plain list, one a line, or a column of a CSV (a finder's
// report, say, or the rows of it a person kept), in the file's order, repeats and all.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tesselo {

// Called with each image number in turn; gives the words of a problem with it, or an
// empty text when it is taken.
using TakeListed = std::function<std::string(std::uint32_t image)>;

// Reads the list through the one opener of small inputs. The numbers come from the column
// the header names `column`, else from the first column. Problems (a line whose cell is no
// number below `count`, a column the file does not have, and what `take` says) name the
// file and the line.
Result<void> readImageList(const std::string& path, const std::optional<std::string>& column,
                           std::uint32_t count, const TakeListed& take);

}  // namespace tesselo
