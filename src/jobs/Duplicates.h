// Exact and near duplicates, within one set or between two (a test set leaking into its
// training set): every pair whose root-mean-square byte difference is at most a radius.
// Complete: pairs are passed over only by true lower bounds of their distance (the
// difference of the images' norms, and block sums compared block by block), and every
// pair that survives is measured in full.
#pragma once

#include "sets/HeldImages.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

struct ImagePair {
    std::uint32_t a = 0;        // in the first set
    std::uint32_t b = 0;        // in the second set, or the first (a < b)
    std::uint64_t squares = 0;  // the sum of the squared byte differences

    double rms(std::uint32_t imageBytes) const {
        return std::sqrt(static_cast<double>(squares) / imageBytes);
    }
    bool operator==(const ImagePair&) const = default;
};

// Every pair within `radius` (RMS), sorted by a then b; `other` null for pairs within
// `images`. The two sets must have images of one size. `threads` share the work.
std::vector<ImagePair> findPairs(const HeldImages& images, const HeldImages* other, double radius,
                                 unsigned threads = 2);

// The same pairs by measuring every pair in full: the yardstick of what pruning saves.
std::vector<ImagePair> findPairsByMeasuringAll(const HeldImages& images, const HeldImages* other,
                                               double radius);

// The info side file that marks each image of the first set with its closest partner's
// number: "=1234" for an identical image, "~1234" for a near one, nothing without one.
std::string partnerInfoFile(const std::vector<ImagePair>& pairs, std::uint32_t count, bool oneSet);

}  // namespace tesselo
