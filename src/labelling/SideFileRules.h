// Where a command may write a side file: the viewer reads one per set, beside a plain set
// it opens, and labels and info share it. So none is written beside a compressed set, and
// none over one that holds labels unless it writes labels itself.
#pragma once

#include "basics/Result.h"
#include "compressed/ByteSource.h"

#include <string>

namespace tesselo {

// Usage when `images`, as `opened` found it, is compressed (told by content): its side file
// would lie beside the download, where the viewer never reads it. The message names
// `sideFile` and points to open and unpack. A file that could not be opened passes: its
// reader says why later.
Result<void> refuseCompressedSet(const std::string& images, const OpenedSource& opened,
                                 const std::string& sideFile);

// Done when the side file may be replaced by a command that writes no labels: it is missing,
// or it reads and holds no line the viewer takes as a statistic record's label line
// ("index=N<TAB>label=L"). Problems when it holds one; Unreadable, with the reason, when it
// cannot be read (over the viewer's size limit, say) and so cannot be told free of labels.
Result<void> sideFileFreeOfLabels(const std::string& sideFile);

}  // namespace tesselo
