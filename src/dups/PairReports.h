// What dups makes of the pairs as the search hands them on, each without holding them: the
// counts of its summary, the closest pairs for its sheet, each image's closest partner for
// its side file, and a sink that hands the pairs to several of these.
#pragma once

#include "dups/PairSearch.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// Pairs found, images involved (of both sets), pairs whose labels disagree.
class PairCounts final : public PairSink {
  public:
    // `labels` and `otherLabels` (the first set's again within one set) count disagreements
    // when both are given.
    PairCounts(std::uint32_t count, bool oneSet, const std::vector<std::uint8_t>* labels,
               const std::vector<std::uint8_t>* otherLabels);
    void blockBegins(const PairBlock& block) override;
    void take(std::span<const ImagePair> pairs) override;
    void blockEnds() override;

    std::uint64_t pairs() const { return pairs_; }
    std::uint64_t identical() const { return identical_; }  // a sum of squares of 0
    std::uint64_t involved() const;
    std::uint64_t disagree() const { return disagree_; }

    struct Disagreement {
        std::uint8_t a = 0, b = 0;  // the label of a, of b
        std::uint64_t pairs = 0;
    };
    // The pairs that disagree by their two labels, most pairs first (ties by a, then b).
    std::vector<Disagreement> disagreements() const;

  private:
    bool oneSet_;
    const std::vector<std::uint8_t>* labels_;
    const std::vector<std::uint8_t>* otherLabels_;
    std::vector<bool> first_;  // images of the first set in a pair
    // Images of the block of the second set now searched in a pair: the blocks part the
    // second set, so their counts add up, and nothing of a block is kept after it.
    std::vector<bool> block_;
    std::uint32_t blockFirst_ = 0;
    std::uint64_t pairs_ = 0, identical_ = 0, secondInvolved_ = 0, disagree_ = 0;
    std::vector<std::uint64_t> byLabels_;  // 256 x 256, with labels: pairs by (label a, label b)
};

// The closest pairs, at most `limit` (ties to the smaller a, then b), each with a copy of
// its second image, taken when its block ends (while the search runs, the block's images may
// be elsewhere).
class ClosestPairs final : public PairSink {
  public:
    explicit ClosestPairs(std::uint32_t limit) : limit_(limit) {}
    void blockBegins(const PairBlock& block) override { block_ = block; }
    void take(std::span<const ImagePair> pairs) override;
    void blockEnds() override;

    // The pairs closest first, and their second images in that order.
    void result(std::vector<ImagePair>& pairs, HeldImages& partners) const;

  private:
    struct Kept {
        ImagePair pair;
        std::vector<std::uint8_t> partner;
        bool copied = false;
    };
    std::uint32_t limit_;
    PairBlock block_;
    std::vector<Kept> heap_;  // the farthest kept on top
};

// Each image of the first set's closest partner (ties to the smaller number).
class ClosestPartners final : public PairSink {
  public:
    ClosestPartners(std::uint32_t count, bool oneSet) : oneSet_(oneSet), closest_(count) {}
    void take(std::span<const ImagePair> pairs) override;

    // The info side file that marks each image with its closest partner's number: "=1234"
    // for an identical image, "~1234" for a near one, nothing without one.
    std::string infoFile() const;
    // The same as a CSV for labels --values: a header "partner,rms", then one row per image,
    // its closest partner's number and their RMS (3 decimals); "-1,-1" without one, a row
    // all the same, since every image of a values file needs one.
    std::string valuesCsv(std::uint32_t imageBytes) const;

  private:
    struct Closest {
        std::uint64_t squares = UINT64_MAX;
        std::uint32_t partner = 0;
    };
    void offer(std::uint32_t i, std::uint32_t partner, std::uint64_t squares);

    bool oneSet_;
    std::vector<Closest> closest_;
};

// The images joined by pairs, as groups, held per image in a pair, never per pair: the
// second set's images are numbered after the first set's `count`.
class PairGroups final : public PairSink {
  public:
    PairGroups(std::uint32_t count, bool oneSet) : count_(count), oneSet_(oneSet) {}
    void take(std::span<const ImagePair> pairs) override;

    // Every group, largest first (ties by their smallest image), its images ascending.
    std::vector<std::vector<std::uint64_t>> groups();

  private:
    void join(std::uint64_t a, std::uint64_t b);
    std::uint64_t root(std::uint64_t i);

    std::uint32_t count_;
    bool oneSet_;
    std::map<std::uint64_t, std::uint64_t> up_;  // each image's way to its group's smallest
};

// Hands everything on to each of `sinks`, in their order.
class PairFanOut final : public PairSink {
  public:
    explicit PairFanOut(std::vector<PairSink*> sinks) : sinks_(std::move(sinks)) {}
    void blockBegins(const PairBlock& block) override {
        for (PairSink* s : sinks_) s->blockBegins(block);
    }
    void take(std::span<const ImagePair> pairs) override {
        for (PairSink* s : sinks_) s->take(pairs);
    }
    void blockEnds() override {
        for (PairSink* s : sinks_) s->blockEnds();
    }

  private:
    std::vector<PairSink*> sinks_;
};

}  // namespace tesselo
