// Unpacking a gzip, xz or plain file into an IDX file, streamed in constant memory and
// written whole or not at all.
#pragma once

#include "basics/Result.h"
#include "files/Progress.h"

#include <string>

namespace tesselo {

// IN without its compression suffix, with ".idx" appended unless it already ends so:
// "t10k-images-idx3-ubyte.gz" gives "t10k-images-idx3-ubyte.idx".
std::string unpackedName(const std::string& in);

// An existing `out` is refused unless `force`, and so is a content that is not an IDX
// file (Problems). A corrupt or cut stream leaves no output.
// With `transpose` (EMNIST's files), IN must be an image set: each image is written with
// its rows as columns, under a header whose row and column sizes swap.
// `progress` hears the bytes written.
Result<void> unpack(const std::string& in, const std::string& out, bool force,
                    bool transpose = false, const Progress& progress = {});

}  // namespace tesselo
