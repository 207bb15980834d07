// Label files: reading a 0x801 file's labels, and the bytes of a new one.
#pragma once

#include "files/Outcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// The labels of a 0x801 file, plain or compressed: all that its header announces.
// `swapBytes`, when given, gets the file's byte order.
Result readLabels(const std::string& path, std::vector<std::uint8_t>& labels,
                  bool* swapBytes = nullptr);

// The bytes of a 0x801 label file holding `labels`, in the given byte order.
std::vector<std::uint8_t> labelFileBytes(const std::vector<std::uint8_t>& labels, bool swapBytes);

// How many images the viewer shows of a set: its whole images.
Result countImages(const std::string& path, std::uint64_t& count);

}  // namespace tesselo
