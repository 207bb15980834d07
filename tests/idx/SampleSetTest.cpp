// The Fashion-MNIST sample sets that the setup script unpacks.
#include "idx/IdxReader.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tesselo;

namespace {

// Checks that readIdxFile holds the pixels of the test set in ImageData but marks the larger
// training set Streaming. Both files come from the folder TESSELO_SAMPLES; the test is skipped
// when the first is absent.
std::string sample(const char* name) {
    return (std::filesystem::path(TESSELO_SAMPLES) / name).string();
}

}  // namespace

TEST(SampleSets, TestImagesAreHeldAndTrainingImagesStreamed) {
    if (!std::filesystem::exists(sample("t10k-images.idx")))
        GTEST_SKIP() << "the sample sets are not unpacked; run scripts/setup.sh";
    const IdxLoad test = readIdxFile(sample("t10k-images.idx"));
    ASSERT_TRUE(test.accepted());
    // 2051 is 0x803, unsigned bytes in three dimensions: 10000 images of 28 x 28.
    EXPECT_EQ(test.header.report,
              (std::vector<std::string>{"Signature: 2051", "Dimmensions: 3", "Dim 0: 10000",
                                        "Dim 1: 28", "Dim 2: 28"}));
    EXPECT_TRUE(test.ImageData.has_value());
    EXPECT_TRUE(test.header.SwapBytes);

    const IdxLoad train = readIdxFile(sample("train-images.idx"));
    ASSERT_TRUE(train.accepted());
    EXPECT_TRUE(train.Streaming);
    EXPECT_EQ(train.header.geometry.NumImages, 60000u);
}
