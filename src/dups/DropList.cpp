// A group's root is always its smallest image, so the images to drop are exactly those that
// are not their own root.
#include "dups/DropList.h"

#include <numeric>

namespace tesselo {

DropList::DropList(std::uint32_t count, bool oneSet) : oneSet_(oneSet) {
    if (!oneSet_) {
        paired_.assign(count, false);
        return;
    }
    up_.resize(count);
    std::iota(up_.begin(), up_.end(), 0u);
}

std::uint32_t DropList::root(std::uint32_t i) {
    while (up_[i] != i) {
        up_[i] = up_[up_[i]];  // halves the way for the next walk
        i = up_[i];
    }
    return i;
}

void DropList::take(std::span<const ImagePair> pairs) {
    for (const ImagePair& p : pairs) {
        if (!oneSet_) {
            paired_[p.b] = true;
            continue;
        }
        const std::uint32_t a = root(p.a), b = root(p.b);
        if (a < b) up_[b] = a;
        if (b < a) up_[a] = b;
    }
}

bool DropList::dropped(std::uint32_t i) {
    return oneSet_ ? root(i) != i : paired_[i];
}

std::uint32_t DropList::count() const {
    return static_cast<std::uint32_t>(oneSet_ ? up_.size() : paired_.size());
}

std::uint64_t DropList::size() {
    std::uint64_t n = 0;
    for (std::uint32_t i = 0; i < count(); ++i) n += dropped(i);
    return n;
}

void DropList::write(const std::function<void(const std::string&)>& piece) {
    std::string text;
    for (std::uint32_t i = 0; i < count(); ++i) {
        if (!dropped(i)) continue;
        text += std::to_string(i) + '\n';
        if (text.size() >= (std::size_t{1} << 20)) {
            piece(text);
            text.clear();
        }
    }
    piece(text);
}

}  // namespace tesselo
