// Labels beside images: reading a 0x801 label file, and writing the statistic side file
// with which the viewer shows every image's label (and values) in its cell.
#pragma once

#include "Outcome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

// The labels of a 0x801 file, plain or compressed: all that its header announces.
// `bigEndian`, when given, gets the file's byte order.
Result readLabels(const std::string& path, std::vector<std::uint8_t>& labels,
                  bool* bigEndian = nullptr);

// The bytes of a 0x801 label file holding `labels`, in the given byte order.
std::vector<std::uint8_t> labelFileBytes(const std::vector<std::uint8_t>& labels, bool bigEndian);

// How many images the viewer shows of a set: its whole images.
Result countImages(const std::string& path, std::uint64_t& count);

struct LabelsJob {
    std::string images{};
    std::string labels{};
    std::optional<std::string> valuesCsv{};
    bool force = false;
};

// Writes the side file of `images` (its name with the last three characters replaced by
// "txt"); `sideFile` gets that name. Counts that differ write nothing.
Result writeLabelsSideFile(const LabelsJob& job, std::string& sideFile);

}  // namespace tesselo
