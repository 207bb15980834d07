// Whole numbers by from_chars: no sign, no spaces, nothing after the digits; in a class
// list, a backslash takes the next character as it is.
#include "options/OptionText.h"

#include "basics/Text.h"

#include <cstdint>

namespace tesselo::cli {

std::optional<ImageRange> parseRange(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    ImageRange range;
    const std::string_view a = text.substr(0, colon), b = text.substr(colon + 1);
    if (!a.empty() && !(range.from = wholeNumber<std::uint64_t>(a))) return std::nullopt;
    if (!b.empty() && !(range.to = wholeNumber<std::uint64_t>(b))) return std::nullopt;
    return range;
}

std::optional<std::bitset<256>> parseClasses(std::string_view text, const ClassNames* names,
                                             std::string* refused) {
    std::bitset<256> classes;
    std::string item;
    bool escaped = false;  // the item has a backslash escape: a name, never a number
    const auto take = [&]() -> bool {
        auto k = escaped ? std::nullopt : wholeNumber<std::uint64_t>(item);
        if (!k && names)
            if (const auto label = names->labelOfWord(item)) k = *label;
        if (!k || *k > 255) {
            if (refused) *refused = item;
            return false;
        }
        classes.set(static_cast<std::size_t>(*k));
        item.clear();
        escaped = false;
        return true;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            item += text[++at];
            escaped = true;
        } else if (text[at] == ',') {
            if (!take()) return std::nullopt;
        } else {
            item += text[at];
        }
    }
    if (!take()) return std::nullopt;
    return classes;
}

}  // namespace tesselo::cli
