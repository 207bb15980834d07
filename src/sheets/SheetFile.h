// A sheet as a file: its bitmap encoded as PNG by the encoder the jobs are given (imageio's,
// over Qt Gui), as the cell renderer is given a canvas; the job writes the bytes to its
// output, which is moved into place whole or not at all.
#pragma once

#include "basics/Bitmap.h"
#include "basics/Result.h"
#include "files/Outputs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesselo {

// A sheet as a PNG file's bytes.
using PngEncoder = std::function<Result<std::vector<std::uint8_t>>(const Bitmap&)>;

}  // namespace tesselo
