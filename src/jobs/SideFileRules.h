// Where a command may write a side file: the viewer reads one per set, beside a plain set
// it opens, and labels and info share it. So none is written beside a compressed set, and
// none over one that holds labels unless it writes labels itself.
#pragma once

#include "basics/Result.h"

#include <string>

namespace tesselo {

// Usage when `images` is compressed (told by content): its side file would lie beside the
// download, where the viewer never reads it. The message names `sideFile` and points to
// open and unpack. A file that cannot be opened passes: its reader says why later.
Result refuseCompressedSet(const std::string& images, const std::string& sideFile);

// Whether the side file holds labels: a line the viewer reads as a statistic record's label
// line ("index=N<TAB>label=L"). False for a missing file and for one the viewer does not
// read (over its size limit).
bool sideFileHoldsLabels(const std::string& sideFile);

}  // namespace tesselo
