// True lower bounds of the neighbour search: each image projected on a few orthonormal
// directions of the held set's greatest spread (its leading principal components, found
// by subspace iteration). A projection never lengthens a difference, so the projected
// distance, less a stated margin for floating point, is at most the true distance: a
// candidate whose bound passes a row's k-th distance cannot enter it, and every candidate
// that may is measured exactly in integers.
#pragma once

#include "measure/Kernels.h"
#include "neighbours/NeighbourKernel.h"
#include "sets/HeldImages.h"

#include <cstdint>
#include <vector>

namespace tesselo {

inline constexpr std::uint32_t kBoundDims = 32;
// Images past this size are searched without bounds: their directions would take more
// memory than the search is allowed.
inline constexpr std::uint32_t kMaxBoundedBytes = 16384;

struct Basis {
    std::uint32_t dims = 0;
    std::uint32_t imageBytes = 0;
    std::uint32_t paddedBytes = 0;  // to whole vectors, the rest zero
    std::vector<float> mean;        // paddedBytes
    std::vector<float> rows;        // dims x paddedBytes
    // How much longer a projection may be than what it projects (rows not quite
    // orthonormal in float), and per unit of an image's centred norm, how far its float
    // projection may be from the exact one.
    double stretch = 1;
    double slack = 0;
};
Basis basisOf(const HeldImages& images);

// Images [0, count) of `bytes` projected: coordinates by dimension (count padded to whole
// vectors), and each image's centred norm, rounded up.
struct Projected {
    std::uint32_t count = 0;
    std::size_t stride = 0;  // coordinates a dimension
    std::vector<float> coords;
    std::vector<double> norms;
    double largestNorm = 0;
};
void project(const Basis& basis, const std::uint8_t* bytes, std::uint32_t count, Kernel kernel,
             unsigned threads, Projected& projected);

// The held images [from, to) against a block of candidates, each candidate measured only
// when its bound does not rule it out.
struct BoundedWork {
    const HeldImages* images = nullptr;
    const Basis* basis = nullptr;
    const Projected* held = nullptr;
    const Projected* candidates = nullptr;
    Kernel kernel = Kernel::Baseline;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
};
void searchStripeBounded(const BoundedWork& work, const CandidateBlock& block,
                         NeighbourTable& table);

}  // namespace tesselo
