// Applying a selection; the lists of numbers are read through the one opener of small
// inputs, and an image is marked as listed with one bit, so that repeats are seen without
// holding the list twice.
#include "sets/Selection.h"

#include "sets/ImageList.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace tesselo {
namespace {

// Turns a selection of a range, classes and lists to keep or drop into a Choice that can be walked
// image by image. chooseImages() settles the range, reads the lists, and last counts what is left,
// refusing a choice of nothing. takes() holds the class and drop tests and forEach() adds the
// range and the order, so any later walk visits the very images that were counted. The callbacks
// given to readImageList() answer with an empty text to take a number or with a message to refuse
// it.
Result<void> problem(const std::string& text) {
    return {Outcome::Problems, text};
}

// The first image of the range and the one past its last.
Result<std::pair<std::uint64_t, std::uint64_t>> applyRange(const std::optional<ImageRange>& range,
                                                           std::uint32_t count) {
    // An end that is not given falls back to 0 or to `count`. The numbers stay in 64 bits, so one
    // too large for an image number is compared as it was given. A range from 5 to 5 passes here,
    // and chooseImages() refuses it as empty.
    const std::uint64_t from = range && range->from ? *range->from : 0;
    const std::uint64_t to = range && range->to ? *range->to : count;
    if (from > to)
        return problem("the range starts at image " + std::to_string(from) + ", past its end at " +
                       std::to_string(to));
    if (to > count)
        return problem("the range up to image " + std::to_string(to) +
                       " goes past the last image: the set has " + std::to_string(count) +
                       " images");
    return std::pair(from, to);
}

// How many images one list names, each once, counted as the list is read.
class NamedOnce {
  public:
    explicit NamedOnce(std::uint32_t count) : seen_(count) {}
    void add(std::uint32_t image) {
        // Tested before the mark is set, so the list 4, 4, 9 counts as 2. The index is not
        // checked: `image` must be below the count, which readImageList() sees to.
        if (!seen_[image]) ++images_;
        seen_[image] = true;
    }
    std::uint64_t images() const { return images_; }

  private:
    std::vector<bool> seen_;
    std::uint64_t images_ = 0;
};

// The images to keep: one list's in its order, each at most once, since each is written once;
// several lists', every image any of them names, once, ascending.
Result<std::vector<std::uint32_t>> readKeep(const Selection& s, std::uint32_t count,
                                            std::vector<Choice::Listed>& listed) {
    // Shared by all the lists, while `named` starts afresh for each. Lists of 3, 5 and of 5, 8
    // count 2 images each, yet keep only 3, 5 and 8.
    std::vector<bool> any(count);
    std::vector<std::uint32_t> keep;
    const bool one = s.indicesFiles.size() == 1;
    for (const std::string& file : s.indicesFiles) {
        NamedOnce named(count);
        const Result<void> read = readImageList(file, s.column, count, [&](std::uint32_t image) {
            if (any[image] && one)
                return "image " + std::to_string(image) +
                       " is listed again; a list of images to keep names each once";
            if (!any[image] && one) keep.push_back(image);
            any[image] = true;
            named.add(image);
            return std::string();
        });
        if (!read.ok()) return read;
        listed.push_back({file, named.images()});
    }
    if (one) return keep;
    // Walking the marks gives ascending order without repeats, whatever order the lists had.
    for (std::uint32_t image = 0; image < count; ++image)
        if (any[image]) keep.push_back(image);
    return keep;
}

// A repeat is harmless here, within a list or across lists, since marking an image twice changes
// nothing.
Result<std::vector<bool>> readDrop(const Selection& s, std::uint32_t count,
                                   std::vector<Choice::Listed>& listed) {
    std::vector<bool> drop(count, false);
    for (const std::string& file : s.dropFiles) {
        NamedOnce named(count);
        const Result<void> read = readImageList(file, s.column, count, [&](std::uint32_t image) {
            drop[image] = true;
            named.add(image);
            return std::string();
        });
        if (!read.ok()) return read;
        listed.push_back({file, named.images()});
    }
    return drop;
}

}  // namespace

std::vector<std::string> Selection::files() const {
    std::vector<std::string> out;
    out.insert(out.end(), indicesFiles.begin(), indicesFiles.end());
    out.insert(out.end(), dropFiles.begin(), dropFiles.end());
    return out;
}

bool Choice::takes(std::uint32_t image) const {
    // labels_ is looked up only when classes were chosen, and chooseImages() has then made sure
    // that there is a label for every image.
    if (classes_ && !classes_->test(labels_[image])) return false;
    // An empty drop_ means that no drop list was given; otherwise it has an entry for each image
    // of the set.
    return drop_.empty() || !drop_[image];
}

// False means that `visit` asked to stop. Listed images outside the range are passed over without
// complaint: the list 9, 2, 5 with a range from 0 to 6 visits 2 and then 5.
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

Result<Choice> chooseImages(const Selection& s, std::uint32_t count,
                            const std::vector<std::uint8_t>& labels) {
    Choice choice;
    const Result<std::pair<std::uint64_t, std::uint64_t>> range = applyRange(s.range, count);
    if (!range.ok()) return range.error();
    std::tie(choice.from_, choice.to_) = *range;
    if (s.classes && labels.size() != count)
        return problem("choosing by class needs the set's labels");
    choice.classes_ = s.classes;
    choice.labels_ = labels;
    if (!s.indicesFiles.empty()) {
        Result<std::vector<std::uint32_t>> keep = readKeep(s, count, choice.listed_);
        if (!keep.ok()) return keep.error();
        choice.keep_ = std::move(*keep);
        // Judged on the whole list, before range, classes or drops thin it out: 9, 2, 5 counts as
        // unordered even where the range leaves just 2 and 5. copyImages() picks its way of
        // reading by this.
        choice.ascending_ = std::is_sorted(choice.keep_->begin(), choice.keep_->end());
    }
    if (!s.dropFiles.empty()) {
        Result<std::vector<bool>> drop = readDrop(s, count, choice.listed_);
        if (!drop.ok()) return drop.error();
        choice.drop_ = std::move(*drop);
    }
    if (!choice.keep_ && !choice.classes_ && choice.drop_.empty()) {  // counted without a walk
        choice.size_ = choice.to_ - choice.from_;
    } else {
        // Has to follow the setting of all the filters, since forEach() applies them as they stand
        // now.
        choice.forEach([&choice](std::uint32_t) {
            ++choice.size_;
            return true;
        });
    }
    if (choice.size_ == 0) return problem("the selection is empty: no image is chosen");
    return choice;
}

}  // namespace tesselo
