// Applying a selection in image order; the lists of numbers are read through the one
// opener of small inputs.
#include "sets/Selection.h"

#include "basics/Text.h"
#include "files/WholeFile.h"

#include <algorithm>
#include <charconv>

namespace tesselo {
namespace {

std::optional<std::uint64_t> trimmedNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return wholeNumber<std::uint64_t>(text);
}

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

// The numbers of a list file: whole numbers below `count`, ascending, each once.
Result readNumbers(const std::string& path, std::uint32_t count, std::vector<std::uint32_t>& out) {
    std::string text;
    if (Result r = readWholeFile(path, text); !r.ok()) return r;
    std::size_t n = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const std::string where = "\"" + path + "\", line " + std::to_string(++n) + ": ";
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const auto i = trimmedNumber(line);
        if (!i) return problem(where + "not an image number");
        if (*i >= count)
            return problem(where + "image " + std::to_string(*i) + " is past the last image (" +
                           std::to_string(count) + " images)");
        if (!out.empty() && *i <= out.back())
            return problem(where + "image " + std::to_string(*i) + " comes after image " +
                           std::to_string(out.back()) +
                           "; list the image numbers in ascending order, each once");
        out.push_back(static_cast<std::uint32_t>(*i));
    }
    return {};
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
    return !std::binary_search(drop_.begin(), drop_.end(), image);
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
        if (Result r = readNumbers(*s.indicesFile, count, *choice.keep_); !r.ok()) return r;
    }
    if (s.dropFile)
        if (Result r = readNumbers(*s.dropFile, count, choice.drop_); !r.ok()) return r;
    if (!choice.keep_ && !choice.classes_) {  // counted without a walk through the set
        const auto first = std::lower_bound(choice.drop_.begin(), choice.drop_.end(), choice.from_);
        const auto last = std::lower_bound(choice.drop_.begin(), choice.drop_.end(), choice.to_);
        choice.size_ = choice.to_ - choice.from_ - static_cast<std::uint64_t>(last - first);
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
