// Which images a piece of work takes: a range of image numbers, classes (by label), image
// numbers to keep or to drop (files of one number a line, the numbers ascending, each once).
#pragma once

#include "files/Outcome.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

// Images from `from` up to, not including, `to`; an end left out is the set's end.
struct ImageRange {
    std::optional<std::uint64_t> from{};
    std::optional<std::uint64_t> to{};
};

struct Selection {
    std::optional<ImageRange> range{};
    std::optional<std::bitset<256>> classes{};
    std::optional<std::string> indicesFile{};
    std::optional<std::string> dropFile{};

    // The files of image numbers, which every command reads as inputs.
    std::vector<std::string> files() const;
};

// The chosen image numbers, in order, of a set of `count` images with these `labels`
// (empty when no label file was given). Problems for a range past the end, classes
// without labels, a number that is no image, a list out of order, and a choice of none.
Result chooseImages(const Selection& selection, std::uint32_t count,
                    const std::vector<std::uint8_t>& labels, std::vector<std::uint32_t>& chosen);

}  // namespace tesselo
