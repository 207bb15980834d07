// With the second set in one block, the search hands the pairs on in the CSV's order and
// they are written at once. In several blocks, the pairs of one image come from each
// block, after those of later images in earlier blocks; holding them until the last block
// would hold every pair, and searching again per range of images would read the second set
// again and again. So each block's pairs, in order within it, are written as a run to a
// scratch file beside the CSV (16 bytes a pair, less than their rows), and the runs are
// merged by a at the end: for one image, the runs in the order of the blocks, which is
// the order of b.
#include "dups/PairCsv.h"

#include "csv/CsvFields.h"

#include <cstdio>

namespace tesselo {
namespace {

constexpr std::size_t kTextBuffer = 1 << 20;

}  // namespace

PairCsv::PairCsv(TextOut out, const std::string& target, std::uint32_t imageBytes,
                 const std::vector<std::uint8_t>* labels,
                 const std::vector<std::uint8_t>* otherLabels, const ClassNames* names)
    : out_(std::move(out)),
      target_(target),
      imageBytes_(imageBytes),
      labels_(labels),
      otherLabels_(otherLabels),
      names_(labels ? names : nullptr) {
    text_ = labels_ ? "a,b,rms,label_a,label_b" : "a,b,rms";
    text_ += names_ ? ",name_a,name_b\n" : "\n";
}

void PairCsv::blockBegins(const PairBlock& block) {
    if (block.blocks > 1 && !runs_) runs_ = std::make_unique<PairRuns>(target_);
}

void PairCsv::take(std::span<const ImagePair> pairs) {
    if (runs_)
        runs_->add(pairs);
    else
        write(pairs);
}

void PairCsv::blockEnds() {
    if (runs_) runs_->endRun();
}

void PairCsv::write(std::span<const ImagePair> pairs) {
    for (const ImagePair& p : pairs) {
        text_ += std::to_string(p.a);
        text_ += ',';
        text_ += std::to_string(p.b);
        text_ += ',';
        text_ += rmsText(p.squares, imageBytes_);
        if (labels_) {
            text_ += ',';
            text_ += std::to_string((*labels_)[p.a]);
            text_ += ',';
            if (otherLabels_) text_ += std::to_string((*otherLabels_)[p.b]);
        }
        if (names_) {
            text_ += ',';
            text_ += csvField(names_->of((*labels_)[p.a]).value_or(""));
            text_ += ',';
            if (otherLabels_) text_ += csvField(names_->of((*otherLabels_)[p.b]).value_or(""));
        }
        text_ += '\n';
    }
    if (text_.size() >= kTextBuffer) {
        out_(text_);
        text_.clear();
    }
}

Result<void> PairCsv::finish() {
    if (runs_)
        if (Result<void> r = runs_->merge([&](std::span<const ImagePair> pairs) { write(pairs); });
            !r.ok())
            return r;
    out_(text_);
    text_.clear();
    return {};
}

}  // namespace tesselo
