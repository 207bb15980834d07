// Which images a piece of work takes: a range of image numbers, classes (by label), image
// numbers to keep or to drop (files of one number a line, the numbers ascending, each once).
#pragma once

#include "files/Outcome.h"

#include <bitset>
#include <cstdint>
#include <functional>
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

// The chosen images of a set, walked in ascending order as often as needed, in memory that
// does not grow with the set: a range and classes are tested image by image; only the
// numbers of list files are held.
class Choice {
  public:
    std::uint64_t size() const { return size_; }
    // Calls `visit` with each chosen image number, ascending, until it returns false; false
    // when it was stopped so.
    bool forEach(const std::function<bool(std::uint32_t)>& visit) const;

  private:
    friend Result chooseImages(const Selection&, std::uint32_t, const std::vector<std::uint8_t>&,
                               Choice&);
    bool takes(std::uint32_t image) const;

    std::uint64_t from_ = 0;
    std::uint64_t to_ = 0;
    std::optional<std::bitset<256>> classes_;
    const std::vector<std::uint8_t>* labels_ = nullptr;  // the caller's, kept alive by it
    std::optional<std::vector<std::uint32_t>> keep_;
    std::vector<std::uint32_t> drop_;
    std::uint64_t size_ = 0;
};

// The choice, in a set of `count` images with these `labels` (empty when no label file
// was given; they must outlive `choice`). Problems for a range past the end, classes
// without labels, a number that is no image, a list out of order, and a choice of none.
Result chooseImages(const Selection& selection, std::uint32_t count,
                    const std::vector<std::uint8_t>& labels, Choice& choice);

}  // namespace tesselo
