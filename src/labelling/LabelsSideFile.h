// The statistic side file written beside a set from its label file (and a CSV of values):
// with it, the viewer shows every image's label (and values) in its cell.
#pragma once

#include "basics/Result.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesselo {

struct LabelsJob {
    std::string images{};
    std::string labels{};
    std::optional<std::string> valuesCsv{};
    std::optional<std::string> names{};  // class names, after each label
    // The names of that file as the command read them (so it is read once); without them
    // the job reads the file.
    std::optional<ClassNames> namesRead{};
    // The set's whole images as the caller's inspection found them, or why it found none
    // (so the set is inspected once); without them the job inspects the set.
    std::optional<Result<std::uint64_t>> imageCount{};
    bool force = false;
};

// The side file beside a set, in the set's own folder: its file name with the last three
// characters replaced by "txt" ("sub/abcd" gives "sub/atxt"). A file name of 3 characters
// or fewer has none: a usage error, said before any work. Every command that writes or
// looks for a side file beside a set names it so.
Result<std::string> sideFileBeside(const std::string& images);

// Writes the side file of `images` (see sideFileBeside) and gives its name. Counts
// that differ, and any other problem, write nothing: the caller says so where its user
// expected a file (open writes only into its cache, so it does not).
Result<std::string> writeLabelsSideFile(const LabelsJob& job);

}  // namespace tesselo
