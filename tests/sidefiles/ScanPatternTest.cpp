// The formatted-input matcher behind the side-file patterns.
#include "sidefiles/ScanPattern.h"

#include <gtest/gtest.h>

using namespace tesselo;

// Runs the scanf-like scanPattern over label lines, value lines and positions, checking how many
// values it counts and what it stores. The starred %*d in this pattern must match a number but is
// neither counted nor stored, so the label is ints[0] and a full match counts 1.
TEST(ScanPattern, ALabelLineGivesItsLabelOrNothing) {
    struct Case {
        const char* text;
        int count;
        std::int32_t label;
    };
    const Case cases[] = {
        {"index=3\tlabel=7", 1, 7},
        {"index=3 label=-1", 1, -1},
        {"index=3label=7", 1, 7},  // a tab matches no white space as well
        {"index=-12\t\t label=+5 trailing", 1, 5},
        {"index=x\tlabel=7", 0, 0},
        {"index=3\tlabel=", 0, 0},
        {"index=3\tlabel=99999999999", 0, 0},  // beyond 32 bits: not read
        {"Index=3\tlabel=7", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Scanned s = scanPattern(c.text, "index=%*d\tlabel=%d");
        EXPECT_EQ(s.count, c.count);
        // Rows that match nothing carry 0 as a filler label, so ints is looked at only after a
        // match.
        if (c.count == 1) {
            EXPECT_EQ(s.ints[0], c.label);
        }
    }
}

TEST(ScanPattern, AValueLineGivesAsManyNumbersAsMatch) {
    const Scanned full = scanPattern("5\t-\t0.25", "%d\t-\t%f");
    EXPECT_EQ(full.count, 2);
    EXPECT_EQ(full.ints[0], 5);
    EXPECT_FLOAT_EQ(full.reals[0], 0.25f);
    const Scanned spaced = scanPattern("  -3 - 1e3 rest", "%d\t-\t%f");
    EXPECT_EQ(spaced.count, 2);
    EXPECT_EQ(spaced.ints[0], -3);
    EXPECT_FLOAT_EQ(spaced.reals[0], 1000.0f);
    // The integer before the failing literal or number still counts, so the result is 1 and not 0.
    EXPECT_EQ(scanPattern("5\t+\t0.25", "%d\t-\t%f").count, 1);
    EXPECT_EQ(scanPattern("5\t-\tx", "%d\t-\t%f").count, 1);
    EXPECT_EQ(scanPattern("5 - 1e99", "%d\t-\t%f").count, 1);  // out of float range
    EXPECT_EQ(scanPattern("+-5", "%d").count, 0);
}

TEST(ScanPattern, TheCommaOfAPositionAndTheParameterWordMustFollowAtOnce) {
    const Scanned both = scanPattern(" 3, 4", "%d,%d");
    EXPECT_EQ(both.count, 2);
    EXPECT_EQ(both.ints[0], 3);
    EXPECT_EQ(both.ints[1], 4);
    EXPECT_EQ(scanPattern("3 ,4", "%d,%d").count, 1);  // the comma must follow at once
    EXPECT_EQ(scanPattern("Parameters=10", "Parameters=%d").ints[0], 10);
    // Literal text skips no leading space, unlike %d, which accepts the space before 3 above.
    EXPECT_EQ(scanPattern(" Parameters=10", "Parameters=%d").count, 0);
}
