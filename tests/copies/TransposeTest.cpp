// EMNIST's orientation: every image's rows become columns, in unpack, subset and export,
// and the result is an ordinary set of the turned shape.
#include "copies/Subset.h"
#include "copies/Transpose.h"
#include "copies/Unpack.h"
#include "export/Export.h"

#include "support/Compress.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Two images of 2 rows and 3 columns, each of two planes, every byte its own.
const Bytes kImages{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// The same turned: 3 rows of 2 columns.
const Bytes kTurned{1,  4,  2,  5,  3,  6,  7,  10, 8,  11, 9,  12,
                    21, 24, 22, 25, 23, 26, 27, 30, 28, 31, 29, 32};

}  // namespace

TEST(Transpose, RowsBecomeColumnsInEveryCommandThatWrites) {
    std::vector<std::uint8_t> out;
    transposeImages(kImages, {3, 2, 2}, out);
    EXPECT_EQ(Bytes(out.begin(), out.end()), kTurned);
    EXPECT_EQ(transposedShape({3, 2, 2}).SizeX, 2u);

    const auto dir = freshDir("transpose");
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big);
        const std::string set =
            writeFile(dir / (big ? "big.gz" : "little.gz"),
                      gzipBytes(idxBytes(0x805, {2, 1, 2, 2, 3}, kImages, big)));
        const Bytes expected = idxBytes(0x805, {2, 1, 2, 3, 2}, kTurned, big);
        const auto unpacked = dir / (big ? "big.idx" : "little.idx");
        ASSERT_EQ(unpack(set, unpacked.string(), false, true).outcome, Outcome::Done);
        EXPECT_EQ(readFile(unpacked), expected);
        SubsetJob subset{.images = set,
                         .out = (dir / (big ? "big-part.idx" : "little-part.idx")).string(),
                         .transpose = true};
        ASSERT_EQ(writeSubset(subset).outcome, Outcome::Done);
        EXPECT_EQ(readFile(subset.out), expected);
    }
    ExportJob npy{.images = (dir / "big.gz").string(),
                  .out = (dir / "turned.npy").string(),
                  .transpose = true};
    ASSERT_EQ(exportNpy(npy).outcome, Outcome::Done);
    const std::string header = npyHeader({2, 2, 3, 2});
    Bytes expected(header.begin(), header.end());
    expected.insert(expected.end(), kTurned.begin(), kTurned.end());
    EXPECT_EQ(readFile(npy.out), expected);
}
