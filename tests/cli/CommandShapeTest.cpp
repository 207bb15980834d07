// The command shape over CLI11: options bound at setup, numbers read exactly, parse problems
// in the user's words, the help naming every option and argument.
#include "options/CommandShape.h"
#include "support/SampleCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace tesselo::cli;

namespace {

// The options the arguments give, or the parse problem in words.
struct Parsed {
    SampleOptions options;
    // Empty when the arguments were read without a problem; the tests compare it with the whole
    // message.
    std::string problem;
    bool help = false;
};

// Builds a new parser and new options on each call, so nothing from one command line can reach the
// next. setupSample binds the options to `parsed.options`, so it has to run before parseArguments
// reads any value.
Parsed parse(std::vector<std::string> arguments) {
    Parsed parsed;
    const auto app = parserFor(kSample);
    setupSample(*app, parsed.options);
    const ParseOutcome outcome = parseArguments(*app, arguments);
    parsed.help = outcome.help;
    parsed.problem = outcome.problem;
    return parsed;
}

}  // namespace

// The first bare word goes to IMAGES and the second to OTHER, wherever they stand among the
// options. The byte 0xff is never valid in UTF-8, so the path shows that nothing re-encodes it.
// 4294967295 is 2^32 - 1, the largest count accepted; the next test sees one more refused.
TEST(CommandShape, ArgumentsAndOptionsLandInTheirFieldsAsTheBytesGiven) {
    const Parsed p = parse({"set\xff.idx", "--labels=l.idx", "-o", "out.idx", "--near", "2.5",
                            "other.idx", "--force", "-k", "9", "--count", "4294967295"});
    ASSERT_EQ(p.problem, "");
    EXPECT_EQ(p.options.images, "set\xff.idx");
    EXPECT_EQ(p.options.other, "other.idx");
    EXPECT_EQ(p.options.out, "out.idx");
    EXPECT_EQ(p.options.labels, "l.idx");
    EXPECT_EQ(p.options.k, 9u);
    EXPECT_EQ(p.options.count, 4294967295u);
    EXPECT_DOUBLE_EQ(p.options.near, 2.5);
    EXPECT_TRUE(p.options.force);

    const Parsed dashed = parse({"--", "-named-like-an-option.idx"});
    ASSERT_EQ(dashed.problem, "");
    EXPECT_EQ(dashed.options.images, "-named-like-an-option.idx");
    // With no second argument `other` tests false, and `k` keeps its default of 5.
    EXPECT_FALSE(dashed.options.other);
    EXPECT_EQ(dashed.options.k, 5u);

    // "=" after an option that takes a value: an empty value stays empty, a short option's
    // value loses the "=".
    const Parsed equals = parse({"--labels=", "a", "-k=7", "-o=", "b"});
    ASSERT_EQ(equals.problem, "");
    // Had the empty value counted as missing, `--labels` would have swallowed "a", the word meant
    // for IMAGES.
    EXPECT_EQ(equals.options.labels, "");
    EXPECT_EQ(equals.options.images, "a");
    EXPECT_EQ(equals.options.other, "b");
    EXPECT_EQ(equals.options.k, 7u);
    EXPECT_EQ(equals.options.out, "");
    EXPECT_EQ(parse({"a", "-o", "-1"}).options.out, "-1");  // a value that looks like a number
}

TEST(CommandShape, EachParseProblemIsSaidInWords) {
    // After two arguments "-5" counts as a third, not as an option, and an unknown option is
    // reported ahead of a surplus argument. "nan" is listed because comparisons with it are false:
    // a check for below 0 or above 255 alone would let it through. "1e999" is more than a double
    // can hold.
    const struct {
        std::vector<std::string> arguments;
        std::string problem;
    } cases[] = {
        {{}, "too few arguments"},
        {{"a", "b", "c"}, "too many arguments"},
        {{"a", "--colour"}, "Unknown option 'colour'."},
        {{"a", "--colour=red"}, "Unknown option 'colour'."},
        // The last would silently win: an option of one value given again is refused.
        {{"a", "-k", "7", "-k", "9"}, "-k is given 2 times; give it once"},
        {{"a", "--force", "--labels=x", "--force"}, "--force is given 2 times; give it once"},
        {{"a", "b", "-5"}, "too many arguments"},
        {{"a", "--", "b", "c"}, "too many arguments"},
        {{"a", "b", "--", "--labels"}, "too many arguments"},
        {{"a", "b", "c", "--colour"}, "Unknown option 'colour'."},
        {{"a", "--labels"}, "Missing value after '--labels'."},
        {{"a", "-o"}, "Missing value after '-o'."},
        {{"a", "-k=0"}, "-k takes 1 to 100"},
        {{"a", "-k", "+5"}, "-k takes 1 to 100"},
        {{"a", "-k", " 5"}, "-k takes 1 to 100"},
        {{"a", "-k", "0x5"}, "-k takes 1 to 100"},
        {{"a", "-k", "1e1"}, "-k takes 1 to 100"},
        {{"a", "-k="}, "-k takes 1 to 100"},
        {{"a", "--force=maybe"}, "Unexpected value after '--force'."},
        {{"a", "-k", "0"}, "-k takes 1 to 100"},
        {{"a", "-k", "101"}, "-k takes 1 to 100"},
        {{"a", "-k", "5x"}, "-k takes 1 to 100"},
        {{"a", "-k", "-3"}, "-k takes 1 to 100"},
        {{"a", "-k", "99999999999999999999999"}, "-k takes 1 to 100"},
        {{"a", "--count", "0"}, "--count takes a whole number from 1"},
        {{"a", "--count", "4294967296"}, "--count takes a whole number from 1"},
        {{"a", "--near", "255.5"}, "--near takes 0 to 255"},
        {{"a", "--near", "nan"}, "--near takes 0 to 255"},
        {{"a", "--near", "1e999"}, "--near takes 0 to 255"},
        {{"a", "--near", ""}, "--near takes 0 to 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(parse(c.arguments).problem, c.problem);
    }
    EXPECT_TRUE(parse({"--help"}).help);  // before the arguments it lacks
    // Help wins over whatever else is wrong, unless it is an option's value or after "--".
    EXPECT_TRUE(parse({"a", "-k", "0", "--colour", "-h"}).help);
    // Three arguments and a `--labels` without its value are each a problem alone, yet help is
    // still set.
    EXPECT_TRUE(parse({"a", "b", "c", "--help", "--labels"}).help);
    EXPECT_EQ(parse({"a", "-o", "-h"}).options.out, "-h");
    EXPECT_EQ(parse({"a", "--", "--help"}).options.other, "--help");
}

TEST(CommandShape, TheHelpShowsTheUsageEveryOptionWithItsValueAndEveryArgument) {
    const auto app = parserFor(kSample);
    SampleOptions options;
    setupSample(*app, options);
    const std::string help = helpText(*app, kSample, "Exit codes: none");
    // rfind from position 0 matches at the very start or not at all, so this asks that the help
    // begin with the text.
    EXPECT_EQ(help.rfind("Usage: tesselo-cli sample [options] IMAGES [OTHER]\nDoes a sample.\n\n"
                         "Exit codes: none\n",
                         0),
              0u)
        << help;
    // The leading spaces and the space after each name tie the match to a row of the list rather
    // than to a mention in a sentence.
    for (const char* row :
         {"  -h, --help ", "  -o, --output <OUT> ", "  --labels <LABELS> ", "  -k <K> ",
          "  --near <R> ", "  --force ", "\nArguments:\n  IMAGES ", "  OTHER "})
        EXPECT_NE(help.find(row), std::string::npos) << row << "\n" << help;
    std::size_t longest = 0;
    // Each turn measures one line without its newline: "ab\nc" gives 2 - 0, then 4 - 3. A last
    // line without a newline ends at the string's size, which also ends the loop.
    for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
        end = help.find('\n', at);
        if (end == std::string::npos) end = help.size();
        longest = std::max(longest, end - at);
    }
    // 79 characters leave one column free in a terminal of 80.
    EXPECT_LE(longest, 79u) << help;
}
