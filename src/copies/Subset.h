// A chosen part of a set written as a new set: the images in the input's byte order and
// signature, and their labels in step.
#pragma once

#include "basics/Result.h"
#include "files/Progress.h"
#include "sets/Selection.h"

#include <optional>
#include <string>

namespace tesselo {

struct SubsetJob {
    std::string images{};
    std::string out{};
    std::optional<std::string> labels{};
    std::optional<std::string> labelsOut{};
    // The original number of each image written, one a line: line N+1 is record N's.
    std::optional<std::string> indicesOut{};
    Selection selection{};
    bool force = false;
    bool transpose = false;              // each image's rows become columns (EMNIST's files)
    Progress progress{};                 // images written of those chosen
    std::optional<std::string> names{};  // the class names --class was read with
};

// Streams the set once, in constant memory besides the labels (one byte an image).
Result<void> writeSubset(const SubsetJob& job);

}  // namespace tesselo
