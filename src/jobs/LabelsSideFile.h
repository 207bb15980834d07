// The statistic side file written beside a set from its label file (and a CSV of values):
// with it, the viewer shows every image's label (and values) in its cell.
#pragma once

#include "files/Outcome.h"

#include <optional>
#include <string>

namespace tesselo {

struct LabelsJob {
    std::string images{};
    std::string labels{};
    std::optional<std::string> valuesCsv{};
    std::optional<std::string> names{};  // class names, after each label
    bool force = false;
};

// Writes the side file of `images` (its name with the last three characters replaced by
// "txt"); `sideFile` gets that name. Counts that differ write nothing.
Result writeLabelsSideFile(const LabelsJob& job, std::string& sideFile);

}  // namespace tesselo
