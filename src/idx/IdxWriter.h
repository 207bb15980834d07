// Saving the set held in memory as a three-dimension IDX file.
#pragma once

#include "basics/Result.h"
#include "idx/ImageSet.h"

#include <string>

namespace tesselo {

// Writes signature 0x803, the count, the rows and the columns in the byte order of the last
// file read, then the image bytes. A set of several planes keeps all its bytes: its planes
// are written stacked, as one image Channels x SizeY rows high. The file is written beside
// the target and renamed over it only when every write succeeded, so a failed save leaves
// an existing file untouched. A save to a symbolic link writes the file it points to and
// keeps the link; a file with other hard links gets a new inode, which they do not share.
// Unwritable, saying what failed, when the file cannot be written; Problems when the set
// held cannot be saved.
Result<void> writeIdxFile(const std::string& path, const ImageSet& set);

}  // namespace tesselo
