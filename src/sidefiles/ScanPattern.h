// Matching a line against a formatted-input pattern, as the standard scanning functions do:
// white space in the pattern matches any run of white space (none included); "%d" skips
// white space and reads an optionally signed decimal integer; "%*d" reads one and drops
// it; "%f" skips white space and reads a real number; any other character must match
// itself; what follows the last item is ignored. A number out of its type's range is not
// read, where the standard functions would leave the result undefined.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tesselo {

struct Scanned {
    int count = 0;  // items stored before the first mismatch
    std::array<std::int32_t, 4> ints{};
    std::array<float, 4> reals{};
};

Scanned scanPattern(std::string_view text, std::string_view pattern);

bool isScanSpace(char c);

}  // namespace tesselo
