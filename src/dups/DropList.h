// The images to drop so that no pair is left, made from the pairs as the search hands them
// on, in memory bounded by the images: between two sets, the second set's images in a
// pair (one bit an image); within one set, each group of images joined by pairs keeps its
// smallest number and drops the rest (a union-find over the images).
#pragma once

#include "dups/PairSearch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesselo {

class DropList final : public PairSink {
  public:
    // `count` images in the set whose images are dropped: the second set, or the one set.
    DropList(std::uint32_t count, bool oneSet);
    void take(std::span<const ImagePair> pairs) override;

    // Calls `piece` with the list's text a megabyte at a time: one image number a line,
    // ascending, each once.
    void write(const std::function<void(const std::string&)>& piece);
    std::uint64_t size();

  private:
    std::uint32_t root(std::uint32_t i);
    bool dropped(std::uint32_t i);
    std::uint32_t count() const;

    bool oneSet_;
    std::vector<bool> paired_;       // between two sets
    std::vector<std::uint32_t> up_;  // within one set: a step towards the group's smallest
};

}  // namespace tesselo
