// An IDX set built from pictures (PNG or any format Qt reads): files or folders. A folder
// written by export (it holds manifest.csv) is read in the manifest's order with its
// labels; other files are taken in natural order of their paths ("2.png" before "10.png"),
// each labelled by its folder's name when that is a number 0-255. An exported folder may
// have been curated: pictures its manifest lists that are gone are passed over, pictures
// added follow the listed ones, in natural order, labelled by their folder.
#pragma once

#include "basics/Result.h"
#include "copies/PictureCodec.h"
#include "files/Progress.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

struct ImportJob {
    std::vector<std::string> sources{};
    std::string out{};
    std::optional<std::string> labelsOut{};
    bool swapBytes = true;  // big-endian, as the published MNIST files
    bool force = false;
    bool ignoreManifest = false;            // a folder written by export read as any folder
    std::optional<std::string> names{};     // class names that number word-named folders
    std::optional<std::string> namesOut{};  // where the class names go, in label order
    // The names of `names` as the command read them (so it is read once); without them
    // the job reads the file.
    std::optional<ClassNames> namesRead{};
    Progress progress{};  // pictures read: each twice, once to check and once to write
};

// Natural order: runs of digits compare as numbers.
bool naturalLess(const std::string& a, const std::string& b);

// Every picture must have the size of the first. All grey pictures give 0x803; any
// colour picture makes the set 0x804 with 3 planes.
Result<void> importPictures(const ImportJob& job, const PictureCodec& codec);

}  // namespace tesselo
