// What the neighbours say of each image's label: the uniform vote of its k nearest
// neighbours, how many of them carry its own label, the images whose label differs from
// the vote (the suspects, most certain first), and the accuracy and confusion of the vote.
#pragma once

#include "neighbours/Neighbours.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tesselo {

struct Prediction {
    std::uint8_t predicted = 0;
    std::uint32_t agree = 0;  // neighbours carrying the image's own label
    bool unanimous = false;   // every neighbour carries one label, not the image's own
};

// The class most of the neighbours carry; a tie between classes goes to the tied class
// whose member is nearest. `row` is nearest first; `labels` are the neighbours' set's.
std::uint8_t vote(std::span<const Neighbour> row, std::span<const std::uint8_t> labels);

// Each image's prediction, `labels` its own set's and `otherLabels` its neighbours' set's.
std::vector<Prediction> predict(const NeighbourTable& table, std::span<const std::uint8_t> labels,
                                std::span<const std::uint8_t> otherLabels);

struct Suspect {
    std::uint32_t index = 0;
    std::uint8_t label = 0;
    Prediction prediction;
    Neighbour nearest;
};

// The images whose label differs from the vote (with `unanimousOnly`, only those whose
// neighbours all carry one other label), fewest agreeing first, then the nearest
// neighbour's distance, then the image number.
std::vector<Suspect> suspectsOf(const NeighbourTable& table, std::span<const std::uint8_t> labels,
                                const std::vector<Prediction>& predictions, bool unanimousOnly);

// Images by label (rows) and predicted label (columns).
struct Confusion {
    std::vector<std::array<std::uint32_t, 256>> counts =
        std::vector<std::array<std::uint32_t, 256>>(256);
    std::uint32_t total = 0;
    std::uint32_t right = 0;

    std::uint32_t ofLabel(std::uint32_t label) const;
    // The classes that are a label or a vote, ascending.
    std::vector<std::uint32_t> classes() const;
};

Confusion confusionOf(std::span<const std::uint8_t> labels,
                      const std::vector<Prediction>& predictions);

// The vote of a neighbour table: each image's prediction, its accuracy and confusion, and
// the suspects (with `unanimousOnly`, only those whose neighbours all carry one other label).
struct Votes {
    std::vector<Prediction> predictions;
    Confusion confusion;
    std::vector<Suspect> suspects;
};
Votes voteOn(const NeighbourTable& table, std::span<const std::uint8_t> labels,
             std::span<const std::uint8_t> otherLabels, bool unanimousOnly);

}  // namespace tesselo
