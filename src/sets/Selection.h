// Which images a command takes: a range "A:B" (from A up to, not including, B; either side
// may be left out), classes "K,..." (by label), image numbers to keep or to drop (files of
// one number a line).
#pragma once

#include "sets/Outcome.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tesselo {

struct Selection {
    std::optional<std::string> range{};
    std::optional<std::string> classes{};
    std::optional<std::string> indicesFile{};
    std::optional<std::string> dropFile{};
};

// The chosen image numbers, in order, of a set of `count` images with these `labels`
// (empty when no label file was given). Problems for a range past the end, a class
// without labels, a number that is no image, and the like.
Result chooseImages(const Selection& selection, std::uint32_t count,
                    const std::vector<std::uint8_t>& labels, std::vector<std::uint32_t>& chosen);

}  // namespace tesselo
