// The classes of pictures named by their folders: numbers 0-255 keep their numbers; words
// are numbered in the byte order of the names (the convention of the common picture-folder
// loaders), or by a list of class names when one is given.
#pragma once

#include "basics/Result.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

// What class folders say: each picture's label (none without a folder), and the class
// names by label.
struct FolderClasses {
    std::vector<std::optional<std::uint8_t>> labels;
    std::vector<std::string> names;
};

// `folders` holds each picture's class folder (empty: none).
Result<FolderClasses> classesOfFolders(const std::vector<std::string>& folders,
                                       const ClassNames* given);

}  // namespace tesselo
