// The one line splitter: where lines end by each convention, what a final line feed does, and the
// numbering.
#include "basics/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesselo;

// Each text is split under its convention and the whole list of lines is compared, so a line too
// many fails just as a missing one does.
TEST(TextLines, LinesEndAtTheBreaksAsked) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> lines;
        // Cases that leave this out split at line feeds alone, which is why "a\r\nb" keeps its
        // carriage return there.
        LineBreaks breaks = LineBreaks::LineFeed;
    };
    const Case cases[] = {
        {"no text, no line", "", {}},
        {"a line without its feed", "a", {"a"}},
        {"a final feed adds no empty line", "a\n", {"a"}},
        {"blank lines in between are lines", "a\n\nb\n", {"a", "", "b"}},
        {"a lone feed is one empty line", "\n", {""}},
        {"a carriage return stays for the reader", "a\r\nb", {"a\r", "b"}},
        {"commas are no concern of lines", "0,,a,b/0.png\n", {"0,,a,b/0.png"}},
        {"a lone carriage return ends no line at feeds", "a\rb\n", {"a\rb"}},
        {"CR LF is one break of any convention",
         "a\r\nb\r\n",
         {"a", "b"},
         LineBreaks::AnyConvention},
        {"a lone CR is a break of any convention",
         "a\rb\r\rc",
         {"a", "b", "", "c"},
         LineBreaks::AnyConvention},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}, LineBreaks::AnyConvention},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLines lines(c.text, c.breaks);
        std::vector<std::string> got;
        // The false return of next ends the loop, so an empty line has to come back as true with
        // an empty view.
        for (std::string_view line; lines.next(line);) {
            got.emplace_back(line);
            // Numbers start at 1: the line has just been added, so "a\n\nb\n" gives 1, 2, 3.
            EXPECT_EQ(lines.number(), got.size());
        }
        EXPECT_EQ(got, c.lines);
    }
}
