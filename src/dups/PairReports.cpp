// The counts, the closest pairs and the closest partners, each taking pairs in any order
// and giving the same answer: ties are broken by the numbers, not by the order of arrival.
#include "dups/PairReports.h"

#include "csv/CsvFields.h"

#include <algorithm>
#include <cstdio>

namespace tesselo {

// Labels count only when both lists are given: if one is missing, both pointers become null and
// the table of 65,536 counters stays empty. byLabels_ can test labels_ here because it is declared
// after it.
PairCounts::PairCounts(std::uint32_t count, bool oneSet, const std::vector<std::uint8_t>* labels,
                       const std::vector<std::uint8_t>* otherLabels)
    : oneSet_(oneSet),
      labels_(labels && otherLabels ? labels : nullptr),
      otherLabels_(labels && otherLabels ? otherLabels : nullptr),
      first_(count),
      byLabels_(labels_ ? 256 * 256 : 0) {}

void PairCounts::blockBegins(const PairBlock& block) {
    // Within one set both ends of a pair are marked in first_, so an image that is a in one pair
    // and b in another counts once.
    if (oneSet_) return;
    block_.assign(block.images.count, false);
    blockFirst_ = block.first;
}

void PairCounts::take(std::span<const ImagePair> pairs) {
    pairs_ += pairs.size();
    for (const ImagePair& p : pairs) {
        identical_ += p.squares == 0;
        first_[p.a] = true;
        if (oneSet_)
            first_[p.b] = true;
        else
            block_[p.b - blockFirst_] = true;
        if (labels_ && (*labels_)[p.a] != (*otherLabels_)[p.b]) {
            ++disagree_;
            // Labels 3 and 5 land at 3 * 256 + 5 = 773, which disagreements() splits back into 773
            // / 256 = 3 and 773 % 256 = 5.
            ++byLabels_[(*labels_)[p.a] * 256u + (*otherLabels_)[p.b]];
        }
    }
}

std::vector<PairCounts::Disagreement> PairCounts::disagreements() const {
    std::vector<Disagreement> found;
    for (std::size_t k = 0; k < byLabels_.size(); ++k)
        if (byLabels_[k] > 0)
            found.push_back({static_cast<std::uint8_t>(k / 256), static_cast<std::uint8_t>(k % 256),
                             byLabels_[k]});
    std::stable_sort(found.begin(), found.end(), [](const Disagreement& x, const Disagreement& y) {
        return x.pairs > y.pairs;
    });
    return found;
}

void PairCounts::blockEnds() {
    secondInvolved_ += static_cast<std::uint64_t>(std::count(block_.begin(), block_.end(), true));
    block_.clear();
}

std::uint64_t PairCounts::involved() const {
    return static_cast<std::uint64_t>(std::count(first_.begin(), first_.end(), true)) +
           secondInvolved_;
}

namespace {

// Different pairs never tie in this order, which is what makes the kept pairs independent of the
// order of arrival.
bool closer(const ImagePair& x, const ImagePair& y) {
    if (x.squares != y.squares) return x.squares < y.squares;
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

}  // namespace

void ClosestPairs::take(std::span<const ImagePair> pairs) {
    // The heap functions put the greatest by this comparison in front, so ordering by closer()
    // puts the farthest kept pair there, the one to give up next.
    const auto farther = [](const Kept& x, const Kept& y) { return closer(x.pair, y.pair); };
    for (const ImagePair& p : pairs) {
        // With a limit of 2 and squares 4 and 9 kept, a 12 is skipped and a 5 pushes out the 9. A
        // limit of 0 is tested first because an empty heap has no front().
        if (heap_.size() == limit_ && (limit_ == 0 || !closer(p, heap_.front().pair))) continue;
        Kept kept;
        if (heap_.size() == limit_) {
            std::pop_heap(heap_.begin(), heap_.end(), farther);
            kept = std::move(heap_.back());
            heap_.pop_back();
        }
        kept.pair = p;
        // A reused entry still carries the evicted pair's image and flag; without this reset
        // blockEnds() would leave the wrong image in place.
        kept.copied = false;
        heap_.push_back(std::move(kept));
        std::push_heap(heap_.begin(), heap_.end(), farther);
    }
}

void ClosestPairs::blockEnds() {
    for (Kept& k : heap_) {
        // Entries from earlier blocks already have their copy, and their b lies outside this
        // block, so it must not be looked up here.
        if (k.copied) continue;
        const auto image = block_.images.image(k.pair.b - block_.first);
        k.partner.assign(image.begin(), image.end());
        k.copied = true;
    }
}

void ClosestPairs::result(std::vector<ImagePair>& pairs, HeldImages& partners) const {
    std::vector<const Kept*> order;
    for (const Kept& k : heap_) order.push_back(&k);
    std::sort(order.begin(), order.end(),
              [](const Kept* x, const Kept* y) { return closer(x->pair, y->pair); });
    pairs.clear();
    partners.count = static_cast<std::uint32_t>(order.size());
    partners.imageBytes = block_.images.imageBytes;
    partners.shape = block_.images.shape;
    partners.bytes.clear();
    for (const Kept* k : order) {
        pairs.push_back(k->pair);
        partners.bytes.insert(partners.bytes.end(), k->partner.begin(), k->partner.end());
    }
}

void ClosestPartners::offer(std::uint32_t i, std::uint32_t partner, std::uint64_t squares) {
    Closest& c = closest_[i];
    if (squares < c.squares || (squares == c.squares && partner < c.partner))
        c = {squares, partner};
}

void ClosestPartners::take(std::span<const ImagePair> pairs) {
    for (const ImagePair& p : pairs) {
        offer(p.a, p.b, p.squares);
        // A pair within one set comes once, with a < b, so a has to be offered to b as well.
        if (oneSet_) offer(p.b, p.a, p.squares);
    }
}

std::string ClosestPartners::infoFile() const {
    std::string text =
        "Parameters=1\n0,0\nduplicates: =N an identical image, ~N the closest near one\n";
    for (const Closest& c : closest_) {
        // UINT64_MAX is the starting value, left where no pair was offered. Such an image still
        // gets its empty line, which keeps the lines in step with the image numbers.
        if (c.squares != UINT64_MAX) {
            text += c.squares == 0 ? '=' : '~';
            text += std::to_string(c.partner);
        }
        text += '\n';
    }
    return text;
}

std::string ClosestPartners::valuesCsv(std::uint32_t imageBytes) const {
    std::string text = "partner,rms\n";
    for (const Closest& c : closest_) {
        if (c.squares == UINT64_MAX) {
            text += "-1,-1\n";
            continue;
        }
        appendCsvRow(text, {std::to_string(c.partner), rmsText(c.squares, imageBytes)});
    }
    return text;
}

void PairGroups::take(std::span<const ImagePair> pairs) {
    // With a count_ of 100, image 7 of the second set becomes 107. The sum is made in 64 bits,
    // since two 32-bit numbers can add up to more than 32 bits hold.
    for (const ImagePair& p : pairs) join(p.a, oneSet_ ? p.b : std::uint64_t{count_} + p.b);
}

void PairGroups::join(std::uint64_t a, std::uint64_t b) {
    a = root(a), b = root(b);
    // The larger root is hung under the smaller, so a root is the smallest image of its group;
    // groups() relies on this for its order.
    if (a != b) up_[std::max(a, b)] = std::min(a, b);
}

std::uint64_t PairGroups::root(std::uint64_t i) {
    // An image seen for the first time becomes its own root, and the walk ends at an entry that
    // points to itself.
    auto at = up_.try_emplace(i, i).first;
    while (at->second != at->first) at = up_.find(at->second);
    return at->first;
}

std::vector<std::vector<std::uint64_t>> PairGroups::groups() {
    std::map<std::uint64_t, std::vector<std::uint64_t>> byRoot;
    // The images are already keys of up_, so root() inserts nothing during this loop, and key
    // order leaves each group's members ascending.
    for (const auto& [image, ignored] : up_) byRoot[root(image)].push_back(image);
    std::vector<std::vector<std::uint64_t>> all;
    for (auto& [first, members] : byRoot) all.push_back(std::move(members));
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& x, const auto& y) { return x.size() > y.size(); });
    return all;
}

}  // namespace tesselo
