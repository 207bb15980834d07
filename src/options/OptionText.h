// Option text as typed values, plain C++ so that a fuzz target reaches it: image ranges
// "A:B" and class lists "K,...". Nothing means the text is malformed, a usage error.
#pragma once

#include "basics/Result.h"
#include "sets/ClassNames.h"
#include "sets/Selection.h"

#include <bitset>
#include <optional>
#include <string_view>

namespace tesselo::cli {

// "A:B" with whole numbers, either side may be left out.
std::optional<ImageRange> parseRange(std::string_view text);
// "K,..." of numbers 0 to 255, or of class names when `names` are given, each read as
// classOfWord reads it; in a name, "\," stands for a comma and "\\" for a backslash. When
// an item is no class, Usage saying why, in words.
Result<std::bitset<256>> parseClasses(std::string_view text, const ClassNames* names = nullptr);

}  // namespace tesselo::cli
