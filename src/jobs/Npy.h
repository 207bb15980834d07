// A set exported as a NumPy array file (.npy format version 1.0, unsigned bytes), which
// numpy.load opens unchanged: shape (N, H, W) for one plane, (N, C, H, W) otherwise.
#pragma once

#include "sets/Outcome.h"
#include "sets/Selection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// The header: magic, version 1.0, length, and the dictionary padded with spaces so that
// the data starts on a multiple of 64 bytes.
std::string npyHeader(const std::vector<std::uint64_t>& shape);

struct NpyJob {
    std::string images{};
    std::string out{};
    std::optional<std::string> labels{};
    Selection selection{};
    bool force = false;
};

// Streams the chosen images into the file, in constant memory.
Result exportNpy(const NpyJob& job);

}  // namespace tesselo
