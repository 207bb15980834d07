// Starting the viewer: the set and "Try to load statistic" handed on whatever the caller's
// environment says, the exit status of a viewer waited for handed back, and a program that
// cannot be started said by name.
#include "launch/Viewer.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

TEST(ViewerLaunch, TheViewerGetsTheSetWithTheStatisticCheckedAndItsExitStatusComesBack) {
    const auto dir = freshDir("launch_viewer");
    const fs::path viewer = dir / "tesselo", seen = dir / "seen.txt";
    writeText(viewer, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + seen.string() +
                          "'\nenv | grep '^TESSELO_LOAD_STATISTIC=' >> '" + seen.string() +
                          "'\nexit 7\n");
    fs::permissions(viewer, fs::perms::owner_all);
    // A user's own setting would leave the labels unshown: the viewer gets 1, once.
    ::setenv("TESSELO_LOAD_STATISTIC", "0", 1);
    const Result<int> status = startViewer(viewer.string(), "/sets/my set.idx", true);
    ::unsetenv("TESSELO_LOAD_STATISTIC");
    ASSERT_TRUE(status.ok()) << status.status().message;
    EXPECT_EQ(*status, 7);
    EXPECT_EQ(readText(seen), "1\n/sets/my set.idx\nTESSELO_LOAD_STATISTIC=1\n");
}

TEST(ViewerLaunch, AProgramThatCannotStartIsSaidByName) {
    const auto dir = freshDir("launch_missing");
    const std::string missing = (dir / "tesselo").string();
    const Result<void> started = startViewer(missing, "set.idx", true).status();
    EXPECT_EQ(started.outcome, Outcome::Unreadable);
    EXPECT_NE(started.message.find("cannot start \"" + missing + "\""), std::string::npos)
        << started.message;
}
