// The side-file name and the line reader.
#include "SideFile.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using Lines = std::vector<std::string>;

TEST(SideFile, NameReplacesTheLastThreeCharacters) {
    EXPECT_EQ(SideFileName("/sets/train.idx"), "/sets/train.txt");
    EXPECT_EQ(SideFileName("C:\\sets\\A.IDX"), "C:\\sets\\A.txt");
    EXPECT_EQ(SideFileName("ab"), "");
}

TEST(SideFile, LineRules) {
    const std::string l997(997, 'a');
    const std::string l998(998, 'b');
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"ends with a line feed", "one\ntwo\n", {"one", "two"}},
        {"last line without a line feed", "one\ntwo", {"one", "two"}},
        {"carriage return line feed", "one\r\ntwo\r\n", {"one", "two"}},
        {"lone carriage return stays", "a\rb\n", {"a\rb"}},
        {"empty lines", "\n\nx\n", {"", "", "x"}},
        {"997 characters whole", l997 + "\nz", {l997, "z"}},
        {"998 characters then an empty entry", l998 + "\nz", {l998, "", "z"}},
        {"long line in pieces", std::string(2000, 'c') + "\n",
         {std::string(998, 'c'), std::string(998, 'c'), std::string(4, 'c')}},
        {"NUL bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitTextLines(c.text), c.lines);
    }
}

TEST(SideFile, ReadTextLinesAppendsAndIgnoresMissingFiles) {
    const auto dir = fixtures::freshDir("sidefile_read");
    Lines lines{"kept"};
    ReadTextLines((dir / "absent.txt").string(), lines);
    EXPECT_EQ(lines, Lines{"kept"});
    ReadTextLines(fixtures::writeText(dir / "set.txt", "x\r\ny"), lines);
    EXPECT_EQ(lines, (Lines{"kept", "x", "y"}));
}
