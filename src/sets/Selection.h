// Which images a piece of work takes: a range of image numbers, classes (by label), image
// numbers to keep, in the order listed, or to drop (a plain list or a CSV's column).
#pragma once

#include "basics/Result.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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
    // Lists of images to keep (one: in its order, each once; several: every image any of
    // them names, once, ascending) and to drop (every image any of them names).
    std::vector<std::string> indicesFiles{};
    std::vector<std::string> dropFiles{};
    // The column of the lists that holds the numbers, by the header's name; else the first.
    std::optional<std::string> column{};

    // The files of image numbers, which every command reads as inputs.
    std::vector<std::string> files() const;
};

// The chosen images of a set, walked as often as needed: in ascending order, or with a
// list to keep, in the list's order. A range and classes are tested image by image; the
// numbers to keep are held, and the images to drop as one bit an image.
class Choice {
  public:
    std::uint64_t size() const { return size_; }
    // Whether forEach() goes in ascending order (each image once, always).
    bool ascending() const { return ascending_; }
    // Calls `visit` with each chosen image number until it returns false; false when it
    // was stopped so.
    bool forEach(const std::function<bool(std::uint32_t)>& visit) const;

    // Each list given to keep or to drop, with how many images it names (each once).
    struct Listed {
        std::string file;
        std::uint64_t images = 0;
    };
    const std::vector<Listed>& listed() const { return listed_; }

  private:
    friend Result<Choice> chooseImages(const Selection&, std::uint32_t,
                                       const std::vector<std::uint8_t>&);
    bool takes(std::uint32_t image) const;

    std::uint64_t from_ = 0;
    std::uint64_t to_ = 0;
    std::optional<std::bitset<256>> classes_;
    std::span<const std::uint8_t> labels_;  // the caller's, kept alive by it (and never resized)
    std::optional<std::vector<std::uint32_t>> keep_;
    std::vector<bool> drop_;  // empty without a list to drop
    bool ascending_ = true;
    std::uint64_t size_ = 0;
    std::vector<Listed> listed_;
};

// The choice, in a set of `count` images with these `labels` (empty when no label file
// was given; their bytes must outlive the choice). A list to drop may name an image more than once;
// one to keep may not. Problems for a range past the end, classes without labels, a
// number that is no image, an image listed twice to keep, and a choice of none.
Result<Choice> chooseImages(const Selection& selection, std::uint32_t count,
                            const std::vector<std::uint8_t>& labels);

}  // namespace tesselo
