// Where image bytes come from: seek plans, stream offsets and the bytes themselves.
#include "display/ImageSource.h"

#include "display/CellRenderer.h"
#include "idx/IdxReader.h"
#include "support/Fixtures.h"
#include "support/OpenSet.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tesselo;
using namespace tesselo::fixtures;

// Checks the path from an image number to its bytes. The first two tests take the arithmetic
// alone: how a large offset is split into seek steps, and where an image starts after the IDX
// header. The others write an IDX file, open it as a set and fetch from it. Sets over the size
// limit are streamed into a buffer that the caller passes to each fetch, while smaller ones are
// viewed in memory and leave that buffer empty.
TEST(ImageSource, SeeksNeverExceedTheirLimit) {
    // The remainder may equal the limit: 0x40000000 needs no full step, and one byte more gives
    // one step and a remainder of 1.
    EXPECT_EQ(planSeek(0x40000000), (SeekPlan{0, 0x40000000}));
    EXPECT_EQ(planSeek(0x40000001), (SeekPlan{1, 1}));
    EXPECT_EQ(planSeek(4ull * 0x40000000 + 16), (SeekPlan{4, 16}));
    EXPECT_EQ(planSeek(16), (SeekPlan{0, 16}));
}

TEST(ImageSource, StreamOffsetsFollowTheHeaderLength) {
    // The header is 4 bytes of signature plus 4 for each dimension, so 3, 4 and 5 dimensions give
    // 16, 20 and 24.
    EXPECT_EQ(streamOffset(3, 0, 784), 16u);
    EXPECT_EQ(streamOffset(4, 2, 784), 20u + 2 * 784);
    EXPECT_EQ(streamOffset(5, 3, 100), 24u + 300);
    // The largest index and image size need a 64-bit product; in 32 bits it would wrap.
    EXPECT_EQ(streamOffset(3, 0xFFFFFFFF, 0xFFFFFFFF), 16u + 0xFFFFFFFFull * 0xFFFFFFFF);
}

TEST(ImageSource, StreamedImagesComeFromTheirPlaceForEachSignature) {
    const auto dir = freshDir("source_signatures");
    struct Case {
        std::uint32_t signature;
        std::vector<std::uint32_t> dims;
        // With five dimensions the first two multiply to the image count: 2 x 2 = 4 images of 3 x
        // 1000 x 1000 bytes.
        std::size_t images, imageBytes;
    };
    // Each set is just over the limit, so it is streamed.
    const Case cases[] = {{0x803, {11, 1000, 1000}, 11, 1000000},
                          {0x804, {4, 3, 1000, 1000}, 4, 3000000},
                          {0x805, {2, 2, 3, 1000, 1000}, 4, 3000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const Bytes data = patternData(c.images, c.imageBytes);
        ImageSet set = openSet(writeFile(dir / "set.idx", idxBytes(c.signature, c.dims, data)));
        ASSERT_TRUE(set.Streaming);
        std::optional<ImageBuffer> buffer;
        for (const std::uint32_t i : {0u, 1u, static_cast<std::uint32_t>(c.images - 1)}) {
            const auto bytes = fetchImage(set, i, buffer);
            ASSERT_EQ(bytes.size(), c.imageBytes);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin() + i * c.imageBytes));
        }
    }
}

TEST(ImageSource, AnImagePastFourGibibytesIsReadFromASparseFile) {
    const auto dir = freshDir("source_sparse");
    const std::uint32_t images = 5000;
    const std::uint32_t side = 1000;  // 1,000,000 bytes an image: 5 GB in all
    const std::string path = writeFile(dir / "big.idx", idxBytes(0x803, {images, side, side}, {}));
    const std::uint32_t last = images - 1;
    // The 64-bit operand comes first so that the whole product is 64-bit: 16 + 4999 * 1,000,000 =
    // 4,999,000,016, past 32 bits.
    const std::uint64_t at = 16 + std::uint64_t{last} * side * side;
    ASSERT_GT(at, 0x100000000ull);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::uint8_t marks[] = {0xAB, 0xCD};
    ASSERT_EQ(::pwrite(fd, marks, 1, static_cast<off_t>(at)), 1);
    // Writing the last byte also extends the file to its full length; the unwritten gaps read as
    // zeros.
    ASSERT_EQ(::pwrite(fd, marks + 1, 1, static_cast<off_t>(at + side * side - 1)), 1);
    ::close(fd);

    ImageSet set = openSet(path);
    ASSERT_EQ(set.NumImages, images);
    std::optional<ImageBuffer> buffer;
    const auto bytes = fetchImage(set, last, buffer);
    EXPECT_EQ(bytes.front(), 0xAB);
    EXPECT_EQ(bytes.back(), 0xCD);
    // The buffer last held an image starting with 0xAB, so a 0 here shows that it was filled anew.
    EXPECT_EQ(fetchImage(set, last - 1, buffer).front(), 0);
}

TEST(ImageSource, AFileCutWhileOpenReadsZerosPastItsEnd) {
    const auto dir = freshDir("source_cut");
    const Bytes data(11 * 1000000, 0x55);
    const std::string path = writeFile(dir / "set.idx", idxBytes(0x803, {11, 1000, 1000}, data));
    ImageSet set = openSet(path);
    ASSERT_TRUE(set.Streaming);
    // Leaves the header, images 0 to 4 and ten bytes of image 5, so index 9 is the last byte still
    // in the file.
    std::filesystem::resize_file(path, 16 + 5 * 1000000 + 10);
    std::optional<ImageBuffer> buffer;
    const auto partial = fetchImage(set, 5, buffer);
    EXPECT_EQ(partial[9], 0x55);
    EXPECT_EQ(partial[10], 0);
    const auto gone = fetchImage(set, 10, buffer);
    EXPECT_TRUE(std::all_of(gone.begin(), gone.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(ImageSource, HeldImagesAreViewsFromTheirFirstByte) {
    const auto dir = freshDir("source_held");
    const Bytes data = patternData(3, 4);
    ImageSet set = openSet(writeFile(dir / "set.idx", idxBytes(0x803, {3, 2, 2}, data)));
    std::optional<ImageBuffer> unused;
    const auto second = fetchImage(set, 1, unused);
    EXPECT_EQ(second.size(), 8u);  // image 1 and what follows it
    EXPECT_EQ(second[0], data[4]);
    EXPECT_FALSE(unused);
}

TEST(ImageSource, AStreamedImageIsReadOnlyAsFarAsItsCellShows) {
    // One image of 2 x 2 with 4,000,000 planes (16 MB, streamed): combined, a cell shows 3.
    const auto dir = freshDir("source_planes");
    Bytes data(64, 0);
    // No byte is 0, so data can't be mistaken for the zeros read past the end of a file.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    const std::string path =
        writeFile(dir / "planes.idx", idxBytes(0x805, {1, 1, 4000000, 2, 2}, data));
    ImageSet set = openSet(path);
    set.NumImages = 1;  // the file holds no whole image; show the first as far as it goes
    ASSERT_TRUE(set.Streaming);
    std::optional<ImageBuffer> buffer;
    const DisplayOptions combined{.rgbCombine = true};
    // Three planes of 2 x 2 make 12 bytes, the last of them holding 12.
    const auto bytes = fetchImage(set, 0, buffer, bytesShown(set.shape(), combined));
    EXPECT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[11], 12);
}
