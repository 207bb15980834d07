// The text-to-integer conversion of the form's fields.
#include "basics/StrToInt.h"

#include <gtest/gtest.h>

using tesselo::EConvertError;
using tesselo::StrToInt;

TEST(StrToInt, AcceptsDecimalAndHexadecimalForms) {
    // A sign comes before the prefix, so "-$10" is minus 16. Leading spaces are skipped, and both
    // ends of the 32-bit range are accepted.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0},
        {"9999", 9999},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"$1F", 31},
        {"x1f", 31},
        {"0x1F", 31},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0X7fffffff", 2147483647},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToInt(text), value);
    }
}

TEST(StrToInt, RejectsEverythingElseNamingTheWholeText) {
    // Trailing spaces, a leading tab, a prefix without digits and a second sign are refused.
    // 2147483648 and -2147483649 each lie one past the range, so overflow is an error and does not
    // wrap.
    const char* cases[] = {"",           " ",          "a",           "12a", "12 ",
                           "4294967295", "2147483648", "-2147483649", "$",   "0x",
                           "1.5",        "--1",        "$G",          "\t5"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}
