// What the commands that copy or draw images start from: the set opened for reading, its
// labels (when a label file is given, checked to be one a image), and the images chosen.
#pragma once

#include "files/Outcome.h"
#include "sets/ImageStream.h"
#include "sets/Selection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

struct ChosenImages {
    std::unique_ptr<ImageStream> stream;
    std::vector<std::uint8_t> labels;  // empty without a label file
    bool labelsSwapBytes = true;
    std::vector<std::uint32_t> chosen;
};

Result openChosen(const std::string& images, const std::optional<std::string>& labels,
                  const Selection& selection, ChosenImages& out);

// The copy of the chosen images into `write`, with the outcomes a reader meets.
Result copyChosen(ChosenImages& set, const std::string& images,
                  const std::function<bool(std::span<const std::uint8_t>)>& write);

}  // namespace tesselo
