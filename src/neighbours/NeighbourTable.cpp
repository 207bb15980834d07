// A row kept nearest first: a candidate enters by insertion, at most k long.
#include "neighbours/NeighbourTable.h"

#include <algorithm>

namespace tesselo {

NeighbourTable::NeighbourTable(std::uint32_t count, std::uint32_t k)
    : count_(count), k_(k), rows_(std::size_t{count} * k) {}

void NeighbourTable::offer(std::uint32_t i, Neighbour candidate) {
    Neighbour* row = rows_.data() + std::size_t{i} * k_;
    if (k_ == 0 || !(candidate < row[k_ - 1])) return;
    std::uint32_t at = k_ - 1;
    while (at > 0 && candidate < row[at - 1]) --at;
    if (at > 0 && row[at - 1] == candidate) return;  // there already (rows merged)
    std::copy_backward(row + at, row + k_ - 1, row + k_);
    row[at] = candidate;
}

void NeighbourTable::setRow(std::uint32_t i, std::span<const Neighbour> row) {
    std::copy_n(row.begin(), std::min<std::size_t>(row.size(), k_),
                rows_.begin() + static_cast<std::ptrdiff_t>(std::size_t{i} * k_));
}

}  // namespace tesselo
