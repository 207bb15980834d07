// The finder of odd: every image of a set measured against the set's background and its
// class's average, and the images its checks flag, as numbers. The set is passed over twice
// from its first image, held or read from its file each time, so that a set of any size is
// measured in constant memory per image.
#pragma once

#include "basics/Result.h"
#include "basics/TextOut.h"
#include "files/Progress.h"
#include "idx/ImageShape.h"
#include "odd/Measures.h"
#include "sets/HeldImages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// Hears a block of images, each `imageBytes` long, the first numbered `first`.
using ImagesBlock = std::function<void(std::uint32_t first, std::span<const std::uint8_t> block)>;

// A set as odd passes over it: each call of `pass` hands every image, from the first, in
// blocks, and says whether the set could be read whole.
struct OddSet {
    ImageShape shape;
    std::uint32_t count = 0;
    std::uint32_t imageBytes = 0;
    std::function<Result<void>(const ImagesBlock&)> pass;
    std::vector<std::uint8_t> labels;  // the classes; empty: one class
};

// A held set's images and labels (empty: one class), passed over where they lie.
OddSet oddSetOf(const HeldImages& images, std::vector<std::uint8_t> labels);

using CheckCounts = std::array<std::uint64_t, kChecks>;

// A class's images summed byte by byte: its average image is sums / count.
struct ClassSums {
    std::uint8_t label = 0;  // 0 for a set without labels
    std::uint64_t count = 0;
    std::vector<std::uint64_t> sums;
};

struct OddFindings {
    std::uint32_t images = 0;
    std::uint8_t background = 0;  // the set's: the lower median of the images' backgrounds
    std::vector<Flag> flags{};    // by image, then check
    std::uint64_t flagged = 0;    // images with a flag
    CheckCounts counts{};
    bool byClass = false;                    // labels were given
    std::array<CheckCounts, 256> classes{};  // by label, with labels
    std::vector<ClassSums> sums{};           // by label, each class that has images
    std::uint32_t drawn = 0;                 // cells of the command's montage
    std::uint32_t leftOut = 0;               // flagged, asked for, past the sheet's limit
    std::vector<std::string> written{};      // what the command wrote, in words
};

// What the sums of the classes and the measures would hold: Unreadable past 4 GB, said
// before any reading rather than left to run the machine out of memory.
Result<void> oddFits(const OddSet& set);

// Both passes, then the classes' rules: every flag in order, and the counts. A pass that
// fails says why (Unreadable for a set that is not whole).
Result<OddFindings> flagOdd(const OddSet& set, const Progress& progress = {});

// The CSV of the flags, `index,check,value`, and the drop list of the flagged images (each
// once, a number a line), a piece at a time.
void writeOddCsv(const std::vector<Flag>& flags, const TextOut& out);
void writeOddDropList(const std::vector<Flag>& flags, const TextOut& out);

}  // namespace tesselo
