// relabel: a new label file with the labels a CSV lists changed (the rows of knn's suspects
// a person kept, say), every other label and, of QMNIST's extended files, every other
// column as it was.
#pragma once

#include "basics/Result.h"
#include "sets/ClassNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tesselo {

struct RelabelJob {
    std::string labels{};   // plain, .gz or .xz; 0x801 or QMNIST's 0xC02
    std::string out{};      // written plain, of the kind and byte order of `labels`
    std::string changes{};  // the CSV: a header, a column "index" and the label column
    std::string column = "label";
    std::optional<std::string> namesFile{};  // read by the caller into `names`
    const ClassNames* names = nullptr;       // when given, labels may be class names
    bool force = false;
};

struct Relabelled {
    std::uint64_t labels = 0;  // in the file
    std::uint64_t listed = 0;  // images the CSV gives a label
    std::uint64_t changed = 0;
    std::array<std::array<std::uint64_t, 256>, 256> moves{};  // [from][to]
};

// Refuses, naming the line, an index that is no image, a label past 255 (or a word that
// names no class) and an image given two different labels; writes nothing then.
Result<Relabelled> relabel(const RelabelJob& job);

// How many labels changed, and from which class to which.
std::string relabelSummary(const RelabelJob& job, const Relabelled& done);

}  // namespace tesselo
