// The text-to-integer conversion: either a value that prints back to itself, or the error.
#include "basics/StrToInt.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::int32_t value = tesselo::StrToInt(text);
        if (tesselo::StrToInt(std::to_string(value)) != value) std::abort();
    } catch (const tesselo::EConvertError& error) {
        // what() ends at a NUL byte, which a field's text never holds.
        std::string expected = "'" + std::string(text) + "' is not a valid integer value";
        expected.resize(std::min(expected.size(), expected.find('\0')));
        if (error.what() != expected) std::abort();
    }
    return 0;
}
