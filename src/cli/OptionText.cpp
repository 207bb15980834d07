// Whole numbers by from_chars: no sign, no spaces, nothing after the digits.
#include "cli/OptionText.h"

#include "basics/Text.h"

#include <cstdint>

namespace tesselo::cli {

// Parses the texts of a range and of a class list, giving nothing as soon as one part is
// malformed. A range needs its colon, but an empty side leaves that bound as ImageRange sets it:
// "10:" sets only from, to 10.
std::optional<ImageRange> parseRange(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    ImageRange range;
    const std::string_view a = text.substr(0, colon), b = text.substr(colon + 1);
    if (!a.empty() && !(range.from = wholeNumber<std::uint64_t>(a))) return std::nullopt;
    if (!b.empty() && !(range.to = wholeNumber<std::uint64_t>(b))) return std::nullopt;
    return range;
}

std::optional<std::bitset<256>> parseClasses(std::string_view text, const ClassNames* names) {
    std::bitset<256> classes;
    // The <= lets a trailing comma produce one last, empty item: for "3," the second round starts
    // at 2, the size of the text.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        auto k = wholeNumber<std::uint64_t>(item);
        // Numbers win over names, so a class that is itself named "7" cannot redirect the item 7.
        if (!k && names)
            if (const auto label = names->labelOf(item)) k = *label;
        if (!k || *k > 255) return std::nullopt;
        classes.set(static_cast<std::size_t>(*k));
        start = comma + 1;
    }
    return classes;
}

}  // namespace tesselo::cli
