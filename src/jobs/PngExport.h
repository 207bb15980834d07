// A set exported as a folder of PNG files, one per image, named DIR/<label>/<index>.png
// with labels or DIR/<index>.png without, with DIR/manifest.csv ("index,label,file") that
// import reads back in the same order.
#pragma once

#include "jobs/PictureCodec.h"
#include "sets/Outcome.h"
#include "sets/Selection.h"

#include <optional>
#include <string>

namespace tesselo {

struct PngExportJob {
    std::string images{};
    std::string dir{};
    std::optional<std::string> labels{};
    Selection selection{};
    bool force = false;
};

// The folder is written beside DIR under a temporary name and moved into place when every
// file is written; an existing DIR is replaced only with `force`.
Result exportPngFolder(const PngExportJob& job, const PictureCodec& codec);

}  // namespace tesselo
