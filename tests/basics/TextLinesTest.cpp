// The one line splitter: where lines end, what a final line feed does, and the numbering.
#include "basics/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesselo;

TEST(TextLines, LinesEndAtLineFeedsOnly) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no text, no line", "", {}},
        {"a line without its feed", "a", {"a"}},
        {"a final feed adds no empty line", "a\n", {"a"}},
        {"blank lines in between are lines", "a\n\nb\n", {"a", "", "b"}},
        {"a lone feed is one empty line", "\n", {""}},
        {"a carriage return stays for the reader", "a\r\nb", {"a\r", "b"}},
        {"commas are no concern of lines", "0,,a,b/0.png\n", {"0,,a,b/0.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLines lines(c.text);
        std::vector<std::string> got;
        for (std::string_view line; lines.next(line);) {
            got.emplace_back(line);
            EXPECT_EQ(lines.number(), got.size());
        }
        EXPECT_EQ(got, c.lines);
    }
}
