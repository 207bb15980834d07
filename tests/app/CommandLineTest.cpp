// Which argument opens a file at start-up.
#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace tesselo;

TEST(CommandLine, ExactlyOneIdxArgumentIsOpenedAsGiven) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> opened;
    };
    // The refused rows cover no argument, two arguments, a further extension after .idx, another
    // extension, a dot that belongs to a folder, and a name without a dot.
    const Case cases[] = {
        {{"set.idx"}, "set.idx"},
        {{"/data/SET.IDX"}, "/data/SET.IDX"},
        {{"C:\\data\\Set.Idx"}, "C:\\data\\Set.Idx"},
        {{}, std::nullopt},
        {{"a.idx", "b.idx"}, std::nullopt},
        {{"set.idx.gz"}, std::nullopt},
        {{"set.txt"}, std::nullopt},
        {{"folder.idx/set"}, std::nullopt},
        {{"idx"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Puts the first argument into a failure message, which tells the rows apart.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        EXPECT_EQ(startupFile(c.args), c.opened);
    }
}

// Both kinds of slash end a folder name, so a dot before one does not count, and only the last dot
// of the name does.
TEST(CommandLine, ExtensionIsTakenAfterTheLastFolderSeparator) {
    EXPECT_EQ(lowerExtension("a.b/c"), "");
    EXPECT_EQ(lowerExtension("a.b\\c"), "");
    EXPECT_EQ(lowerExtension("c:x.IDX"), ".idx");
    EXPECT_EQ(lowerExtension("archive.Tar.GZ"), ".gz");
    EXPECT_EQ(lowerExtension("noext"), "");
}
