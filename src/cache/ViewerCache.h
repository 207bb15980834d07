// A download made ready for the viewer, never writing beside the user's files: a folder per
// source in the user's cache (named from the source's device, inode, size and modification
// time) holds the set as a plain .idx (unpacked, or a link to a plain source) and the
// statistic side file of its labels, so the viewer shows every cell's label. An unchanged
// source finds its folder again and is not read a second time.
#pragma once

#include "basics/Result.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

struct OpenJob {
    std::string images{};
    std::optional<std::string> labels{};  // given; else looked for beside the images
    std::optional<std::string> values{};  // a CSV of values beside the labels
    bool noLabels = false;
    bool transpose = false;              // each image's rows become columns (EMNIST's files)
    std::optional<std::string> names{};  // class names, listed with a selected image's label
    // The names of that file as the command read them (so it is read once); without them
    // the job reads the file.
    std::optional<ClassNames> namesRead{};
    std::string cacheRoot{};  // the user's cache folder for Tesselo
};

struct ViewerSet {
    std::string idx;                       // what the viewer opens
    std::optional<std::string> labels;     // the label file used
    std::vector<std::string> labelsTried;  // the names looked for beside, when none was given
    bool reused = false;                   // the cache already held the set
};

// Told, as they are found, the problems `check` would name.
using ProblemNote = std::function<void(const std::string&)>;

// Problems (exit 1) for a set the viewer cannot open: a label file, a signature or sizes
// it refuses, labels whose count differs.
Result<ViewerSet> prepareForViewer(const OpenJob& job, const ProblemNote& note = {});

// The label file beside a set, by the names this tool and the family give it, each plain,
// .gz or .xz: the set's name with "images" replaced by "labels" and "idx3" by "idx1"
// ("t10k-images-idx3-ubyte.gz" finds "t10k-labels-idx1-ubyte.gz"); and for "X.idx",
// "X-labels.idx" (what subset --labels-out and relabel are shown writing) and
// "X.labels.idx". The first found, and the names tried, bare, in that order.
struct LabelsBeside {
    std::optional<std::string> found;
    std::vector<std::string> tried;
};
LabelsBeside labelsBeside(const std::string& images);

// The names tried, in words: "tried A, B (each plain, .gz or .xz)".
std::string triedNames(const std::vector<std::string>& tried);

// Removes the folders this cache holds (and the cache folder when that leaves it empty);
// gives the bytes their files took.
Result<std::uint64_t> clearCache(const std::string& cacheRoot);

}  // namespace tesselo
