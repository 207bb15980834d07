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

namespace {

// Why `refused`, an item that is no class, is none, with what would be one.
std::string classProblem(const std::string& refused, const ClassNames* names) {
    if (wholeNumber<std::uint64_t>(refused))
        return std::string("classes are numbers 0 to 255") + (names ? " or class names" : "");
    if (!names)
        return "\"" + refused +
               "\" is no class number (0 to 255); to give classes by name, add --names";
    return "\"" + refused +
           "\" is no class number (0 to 255) and no class's name; the named "
           "classes are " +
           names->listed();
}

}  // namespace

Result<std::bitset<256>> parseClasses(std::string_view text, const ClassNames* names) {
    std::bitset<256> classes;
    std::string problem;
    std::string item;
    bool escaped = false;  // the item has a backslash escape: a name, never a number
    const auto take = [&]() -> bool {
        const ClassWord word = classOfWord(item, names, escaped);
        if (word.reading != WordReading::Label || word.label > 255) {
            problem = word.why.empty() ? classProblem(item, names) : word.why;
            return false;
        }
        classes.set(static_cast<std::size_t>(word.label));
        item.clear();
        escaped = false;
        return true;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            item += text[++at];
            escaped = true;
        } else if (text[at] == ',') {
            if (!take()) return {Outcome::Usage, problem};
        } else {
            item += text[at];
        }
    }
    if (!take()) return {Outcome::Usage, problem};
    return classes;
}

}  // namespace tesselo::cli
