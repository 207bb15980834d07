// What audit is asked: the inputs, the page, and how the finders search.
#pragma once

#include "files/Progress.h"
#include "measure/Kernels.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesselo {

struct AuditJob {
    std::string images{};
    std::optional<std::string> labels{};
    std::optional<std::string> against{};      // OTHER: the training set
    std::optional<std::string> otherLabels{};  // of OTHER; needed with --labels and OTHER
    std::optional<std::string> namesFile{};    // read by the caller into `names`
    const ClassNames* names = nullptr;
    std::string page{};
    double near = 5;               // RMS of the near pairs
    std::uint32_t k = 10;          // neighbours of the vote
    bool kGiven = false;           // -k asked: past the set it is refused, not lowered
    std::uint32_t count = 24;      // pictures of each section at most
    bool force = false;            // replaces a page audit made earlier, nothing else
    unsigned threads = 2;          // of the searches
    Kernel kernel = bestKernel();  // measures what the searches' bounds leave
    std::uint64_t blockBytes = std::uint64_t{64} << 20;  // of OTHER, read at a time
    std::string commandLine{};                           // as given, shown on the page
    std::string version{};
    Progress progress{};  // steps done of all
};

}  // namespace tesselo
