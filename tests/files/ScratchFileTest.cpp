// A command's own scratch file: its steps report the one Result, and a failed step is what
// every later step reports.
#include "files/ScratchFile.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

TEST(ScratchFile, ReadsBackWhatWasAppended) {
    const auto dir = freshDir("scratch_round");
    ScratchFile file((dir / "out.csv").string());
    ASSERT_TRUE(file.append(Bytes{1, 2, 3, 4}).ok()) << file.status().message;
    Bytes back(2);
    EXPECT_TRUE(file.readAt(1, back).ok());
    EXPECT_EQ(back, (Bytes{2, 3}));
    EXPECT_TRUE(std::filesystem::is_empty(dir));  // it never shows in the folder
}

TEST(ScratchFile, AFailedStepIsWhatEveryLaterStepReports) {
    struct Case {
        const char* name;
        std::string beside;  // in the folder made for the case
        bool readPastTheEnd;
        std::string says;  // how the message starts
    };
    const auto dir = freshDir("scratch_failed");
    const std::string missing = (dir / "missing" / "out.csv").string();
    const Case cases[] = {
        {"cannot be made", missing, false,
         "cannot make a scratch file beside \"" + missing + "\": "},
        {"read past its end", (dir / "out.csv").string(), true, "a scratch file ended early: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile file(c.beside);
        Bytes into(4);
        if (c.readPastTheEnd) {
            ASSERT_TRUE(file.append(Bytes{1, 2}).ok());
            EXPECT_FALSE(file.readAt(0, into).ok());
        }
        const Result<void> failed = file.status();
        EXPECT_EQ(failed.outcome, Outcome::Unwritable);
        EXPECT_EQ(failed.message.rfind(c.says, 0), 0u) << failed.message;
        EXPECT_EQ(file.append(Bytes{9}).message, failed.message);
        EXPECT_EQ(file.readAt(0, into).message, failed.message);
    }
}
