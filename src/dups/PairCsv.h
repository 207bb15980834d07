// The pairs as CSV rows, `a,b,rms` (3 decimals), with labels `label_a,label_b` and with
// labels and class names then `name_a,name_b` (at the end, so that readers of the columns
// before are not moved), sorted by a, then b, written as they come without being held.
#pragma once

#include "basics/Result.h"
#include "basics/TextOut.h"
#include "dups/PairRuns.h"
#include "dups/PairSearch.h"
#include "sets/ClassNames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tesselo {

class PairCsv final : public PairSink {
  public:
    // The text goes to `out` a megabyte at a time; `labels` of the first set and
    // `otherLabels` of the second (the first's again within one set) when given, and the
    // `names` of their classes. Runs of a second set in blocks are kept beside `target`.
    PairCsv(TextOut out, const std::string& target, std::uint32_t imageBytes,
            const std::vector<std::uint8_t>* labels, const std::vector<std::uint8_t>* otherLabels,
            const ClassNames* names = nullptr);
    void blockBegins(const PairBlock& block) override;
    void take(std::span<const ImagePair> pairs) override;
    void blockEnds() override;
    // Writes what is left; Unwritable when a scratch file failed (the output's own failure
    // is its commit's to say).
    Result<void> finish();

  private:
    void write(std::span<const ImagePair> pairs);

    TextOut out_;
    std::string target_;
    std::uint32_t imageBytes_;
    const std::vector<std::uint8_t>* labels_;
    const std::vector<std::uint8_t>* otherLabels_;
    const ClassNames* names_;
    std::string text_;
    std::unique_ptr<PairRuns> runs_;
};

}  // namespace tesselo
