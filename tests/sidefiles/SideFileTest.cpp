// The side-file name and the line reader.
#include "sidefiles/SideFile.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tesselo;
using Lines = std::vector<std::string>;

// Checks how a set's path becomes its side-file name and how text is cut into lines, both in
// memory through splitTextLines and from disk through ReadTextLines. The last three characters
// give way to lower-case txt whatever their case, and the two-character name gives an empty one.
TEST(SideFile, NameReplacesTheLastThreeCharacters) {
    EXPECT_EQ(SideFileName("/sets/train.idx"), "/sets/train.txt");
    EXPECT_EQ(SideFileName("C:\\sets\\A.IDX"), "C:\\sets\\A.txt");
    EXPECT_EQ(SideFileName("ab"), "");
}

TEST(SideFile, LinesEndAtALineFeedAndLongOnesComeInPieces) {
    // A piece holds at most 998 characters, its line feed included: 997 and the feed fit together,
    // while 998 fill the piece and leave the feed to make an empty entry of its own.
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
        {"long line in pieces",
         std::string(2000, 'c') + "\n",
         {std::string(998, 'c'), std::string(998, 'c'), std::string(4, 'c')}},
        {"NUL bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitTextLines(c.text), c.lines);
    }
}

TEST(SideFile, ReadTextLinesGivesTheLinesOrWhyAMissingFileIsNone) {
    const auto dir = fixtures::freshDir("sidefile_read");
    const std::string absent = (dir / "absent.txt").string();
    const Result<void> missing = ReadTextLines(absent).status();
    EXPECT_EQ(missing.outcome, Outcome::Unreadable);
    // Finding the text at position 0 checks only the start of the message, so the reason after the
    // colon may differ between systems.
    EXPECT_EQ(missing.message.rfind("cannot read \"" + absent + "\": ", 0), 0u) << missing.message;
    const Result<Lines> read = ReadTextLines(fixtures::writeText(dir / "set.txt", "x\r\ny"));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, (Lines{"x", "y"}));
}

TEST(SideFile, OnlyRegularFilesUpToTheLimitAreRead) {
    const auto dir = fixtures::freshDir("sidefile_kinds");
    // Opening a pipe that has no writer can block, and /dev/zero never ends, so a reader that did
    // not turn these away could hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
    std::filesystem::create_directory(dir / "folder.txt");
    fixtures::writeText(dir / "huge.txt", "");
    std::filesystem::resize_file(dir / "huge.txt", kMaxSideFileBytes + 1);  // sparse
    fixtures::writeText(dir / "limit.txt", "");
    std::filesystem::resize_file(dir / "limit.txt", kMaxSideFileBytes);
    struct Case {
        const char* name;
        Outcome outcome;  // Problems: refused for its size alone
    };
    const Case cases[] = {
        {"pipe.txt", Outcome::Unreadable},   {"zero.txt", Outcome::Unreadable},
        {"folder.txt", Outcome::Unreadable}, {"absent.txt", Outcome::Unreadable},
        {"huge.txt", Outcome::Problems},
    };
    for (const Case& c : cases) {
        const Result<void> read = ReadTextLines((dir / c.name).string()).status();
        EXPECT_EQ(read.outcome, c.outcome) << c.name;
        EXPECT_NE(read.message.find((dir / c.name).string()), std::string::npos) << c.name;
    }
    const Result<Lines> limit = ReadTextLines((dir / "limit.txt").string());
    ASSERT_TRUE(limit.ok());
    // The division rounds up: 999 bytes would give (999 + 997) / 998 = 2 pieces.
    EXPECT_EQ(limit->size(), (kMaxSideFileBytes + 997) / 998);  // NUL bytes in 998-byte pieces
}

TEST(SideFile, HostileFilesComeThroughInPieces) {
    const std::string tenMegabytes(10'000'000, 'x');
    const Lines lines = splitTextLines(tenMegabytes + "\nend");
    // 10,000,000 bytes are 10,020 pieces of 998 and one of 40; with the last line that makes
    // 10,022.
    ASSERT_EQ(lines.size(), 10'000'000 / 998 + 2);
    EXPECT_EQ(lines[0].size(), 998u);
    EXPECT_EQ(lines[lines.size() - 2].size(), 10'000'000u % 998);
    EXPECT_EQ(lines.back(), "end");

    std::string garbage;
    // 131 is odd, so the bytes step through all 256 values before repeating, and line feeds come
    // 256 bytes apart, well inside the 998 limit.
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 131) % 256);
    std::size_t total = 0;
    for (const std::string& line : splitTextLines(garbage)) {
        EXPECT_LE(line.size(), 998u);
        // The added 1 stands for the line feed that ended the line; the last line has none, so the
        // total here is 5001.
        total += line.size() + 1;
    }
    EXPECT_GE(total, garbage.size() - 40);  // only line feeds and CR before LF are dropped
}
