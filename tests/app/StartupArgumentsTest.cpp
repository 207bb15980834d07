// Which argument opens a file at start-up.
#include "app/StartupArguments.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace tesselo;

// Each case pairs an argument list with the one path that may be opened. No argument, two
// arguments or another last extension gives nullopt, and an accepted path comes back with its own
// case and separators.
TEST(StartupArguments, ExactlyOneIdxArgumentIsOpenedAsGiven) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> opened;
    };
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
        // front() on an empty vector is undefined, so the case without arguments needs its own
        // label.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        EXPECT_EQ(startupFile(c.args), c.opened);
    }
}

TEST(StartupArguments, ExtensionIsTakenAfterTheLastFolderSeparator) {
    // The last dot stands before the last separator here, so it belongs to the folder and the file
    // has no extension.
    EXPECT_EQ(lowerExtension("a.b/c"), "");
    EXPECT_EQ(lowerExtension("a.b\\c"), "");
    EXPECT_EQ(lowerExtension("c:x.IDX"), ".idx");
    EXPECT_EQ(lowerExtension("archive.Tar.GZ"), ".gz");
    EXPECT_EQ(lowerExtension("noext"), "");
}

TEST(StartupArguments, ArgumentsAreCountedAsGivenBeforeQtTakesItsOwn) {
    // These are writable arrays because QApplication takes a char** and removes the options it
    // knows from argv.
    char program[] = "tesselo", set[] = "set.idx", option[] = "-widgetcount";
    char* argv[] = {program, set, option, nullptr};
    // QApplication keeps a reference to argc, so the variable must outlive the application object.
    int argc = 3;
    const std::vector<std::string> given = argumentsAsGiven(argc, argv);
    EXPECT_EQ(given, (std::vector<std::string>{"set.idx", "-widgetcount"}));
    EXPECT_EQ(startupFile(given), std::nullopt);  // two arguments: nothing is opened

    // What the application object leaves would have counted one argument.
    const QApplication application(argc, argv);
    // Qt has taken -widgetcount for itself. Counted now, set.idx would be the sole argument and
    // would be opened, so argumentsAsGiven has to run before the application object is built.
    EXPECT_EQ(QCoreApplication::arguments(), (QStringList{"tesselo", "set.idx"}));
}
