// Applying a selection; the lists of numbers are read through the one opener of small
// inputs, and an image is marked as listed with one bit, so that repeats are seen without
// holding the list twice.
#include "sets/Selection.h"

#include "sets/ImageList.h"

#include <algorithm>

namespace tesselo {
namespace {

Result problem(const std::string& text) {
    return {Outcome::Problems, text};
}

Result applyRange(const std::optional<ImageRange>& range, std::uint32_t count, std::uint64_t& from,
                  std::uint64_t& to) {
    from = range && range->from ? *range->from : 0;
    to = range && range->to ? *range->to : count;
    if (from > to)
        return problem("the range starts at image " + std::to_string(from) + ", past its end at " +
                       std::to_string(to));
    if (to > count)
        return problem("the range up to image " + std::to_string(to) +
                       " goes past the last image: the set has " + std::to_string(count) +
                       " images");
    return {};
}

// The images to keep, in the list's order: each at most once, since each is written once.
Result readKeep(const Selection& s, std::uint32_t count, std::vector<std::uint32_t>& keep) {
    std::vector<bool> listed(count);
    return readImageList(*s.indicesFile, s.column, count, [&](std::uint32_t image) {
        if (listed[image])
            return "image " + std::to_string(image) +
                   " is listed again; a list of images to keep names each once";
        listed[image] = true;
        keep.push_back(image);
        return std::string();
    });
}

Result readDrop(const Selection& s, std::uint32_t count, std::vector<bool>& drop) {
    drop.assign(count, false);
    return readImageList(*s.dropFile, s.column, count, [&](std::uint32_t image) {
        drop[image] = true;
        return std::string();
    });
}

}  // namespace

std::vector<std::string> Selection::files() const {
    std::vector<std::string> out;
    if (indicesFile) out.push_back(*indicesFile);
    if (dropFile) out.push_back(*dropFile);
    return out;
}

bool Choice::takes(std::uint32_t image) const {
    if (classes_ && !classes_->test((*labels_)[image])) return false;
    return drop_.empty() || !drop_[image];
}

bool Choice::forEach(const std::function<bool(std::uint32_t)>& visit) const {
    if (keep_) {
        for (const std::uint32_t i : *keep_)
            if (i >= from_ && i < to_ && takes(i) && !visit(i)) return false;
        return true;
    }
    for (std::uint64_t i = from_; i < to_; ++i)
        if (takes(static_cast<std::uint32_t>(i)) && !visit(static_cast<std::uint32_t>(i)))
            return false;
    return true;
}

Result chooseImages(const Selection& s, std::uint32_t count,
                    const std::vector<std::uint8_t>& labels, Choice& choice) {
    choice = Choice{};
    if (Result r = applyRange(s.range, count, choice.from_, choice.to_); !r.ok()) return r;
    if (s.classes && labels.size() != count)
        return problem("choosing by class needs the set's labels");
    choice.classes_ = s.classes;
    choice.labels_ = &labels;
    if (s.indicesFile) {
        choice.keep_.emplace();
        if (Result r = readKeep(s, count, *choice.keep_); !r.ok()) return r;
        choice.ascending_ = std::is_sorted(choice.keep_->begin(), choice.keep_->end());
    }
    if (s.dropFile)
        if (Result r = readDrop(s, count, choice.drop_); !r.ok()) return r;
    if (!choice.keep_ && !choice.classes_ && choice.drop_.empty()) {  // counted without a walk
        choice.size_ = choice.to_ - choice.from_;
    } else {
        choice.forEach([&choice](std::uint32_t) {
            ++choice.size_;
            return true;
        });
    }
    if (choice.size_ == 0) return problem("the selection is empty: no image is chosen");
    return {};
}

}  // namespace tesselo
