// Text to integer as the form's fields take it: leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$", "x" or "0x".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tesselo {

class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws EConvertError "'<text>' is not a valid integer value" for anything else, and for
// values outside the signed 32-bit range.
std::int32_t StrToInt(std::string_view text);

}  // namespace tesselo
