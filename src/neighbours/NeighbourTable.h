// What the neighbour search finds and how it is asked: each image's nearest neighbours with
// their exact distances, in a table the kernels fill, the vote reads and the lists are
// written from.
#pragma once

#include "files/Progress.h"
#include "measure/Kernels.h"
#include "sets/HeldImages.h"

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

namespace tesselo {

inline constexpr std::uint32_t kMaxNeighbours = 100;

struct Neighbour {
    std::uint64_t squares = UINT64_MAX;  // the sum of the squared byte differences
    std::uint32_t index = UINT32_MAX;

    bool found() const { return squares != UINT64_MAX; }
    // Nearer first, then the smaller image number.
    auto operator<=>(const Neighbour&) const = default;
};

// Per image, its k nearest neighbours so far, nearest first.
class NeighbourTable {
  public:
    NeighbourTable() = default;
    NeighbourTable(std::uint32_t count, std::uint32_t k);

    std::uint32_t count() const { return count_; }
    std::uint32_t k() const { return k_; }
    std::span<const Neighbour> of(std::uint32_t i) const {
        return std::span(rows_).subspan(std::size_t{i} * k_, k_);
    }
    // The k-th nearest so far: a candidate must come before it to enter.
    const Neighbour& worst(std::uint32_t i) const { return rows_[std::size_t{i} * k_ + k_ - 1]; }
    // Takes `candidate` into image i's row when it comes before the row's last and is not
    // there already.
    void offer(std::uint32_t i, Neighbour candidate);
    // Image i's row as found before (`row` nearest first, k of them), taken as it is.
    void setRow(std::uint32_t i, std::span<const Neighbour> row);

  private:
    std::uint32_t count_ = 0;
    std::uint32_t k_ = 0;
    std::vector<Neighbour> rows_;
};

struct NeighbourSearch {
    std::uint32_t k = 5;
    unsigned threads = 2;
    std::uint64_t blockBytes = kSearchBlockBytes;  // of the second set, read at a time
    Kernel kernel = bestKernel();  // one that runs here; others fall back to the baseline
    // Candidates ruled out by true lower bounds are not measured.
    bool bounds = true;
    // Within one set, how many slabs of the nearest each image's first guess walks: its k-th
    // distance then bounds the pairs it claims.
    std::uint32_t seedSlabs = 32;
    Progress progress{};  // images of the second set searched
};

}  // namespace tesselo
