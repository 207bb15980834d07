// What the commands that copy or draw images start from: the set opened for reading, its
// labels (when a label file is given, checked to hold one label an image), and the images chosen.
#pragma once

#include "basics/Result.h"
#include "sets/ImageStream.h"
#include "sets/Selection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

// Moved, never copied: the choice refers to the labels' bytes, which a move keeps in place.
struct ChosenImages {
    ChosenImages() = default;
    ChosenImages(ChosenImages&&) = default;
    ChosenImages& operator=(ChosenImages&&) = default;
    ChosenImages(const ChosenImages&) = delete;
    ChosenImages& operator=(const ChosenImages&) = delete;

    std::unique_ptr<ImageStream> stream;
    std::vector<std::uint8_t> labels;  // empty without a label file
    IdxHeader labelsHeader;            // of the label file, as read: its byte order is kept
    Choice chosen;                     // refers to `labels`
};

Result<ChosenImages> openChosen(const std::string& images, const std::optional<std::string>& labels,
                                const Selection& selection);

// The copy of the chosen images into `write`, with the outcomes a reader meets.
Result<void> copyChosen(ChosenImages& set,
                        const std::function<bool(std::span<const std::uint8_t>)>& write);

}  // namespace tesselo
