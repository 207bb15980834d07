// Runs of pairs, each sorted by a then b, kept in a scratch file and read back merged by a:
// how the pairs of a search in blocks come out in the order of a, then b, without being
// held.
#pragma once

#include "basics/Result.h"
#include "dups/PairSearch.h"
#include "files/ScratchFile.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tesselo {

class PairRuns {
  public:
    // The scratch file goes beside `beside`.
    explicit PairRuns(const std::string& beside);

    // Adds to the run being written; its pairs come in the order of a, then b.
    void add(std::span<const ImagePair> pairs);
    void endRun();
    // Hands every pair on in the order of a, and for one a, of the runs: with runs of
    // ascending b (the blocks of a second set), in the order of a, then b. Unwritable when
    // the scratch file failed.
    Result<void> merge(const std::function<void(std::span<const ImagePair>)>& take);

  private:
    bool flush();

    ScratchFile file_;
    std::vector<ImagePair> buffer_;
    std::uint64_t written_ = 0;                                  // pairs
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs_;  // first and end pair
    std::uint64_t runStart_ = 0;
};

}  // namespace tesselo
