// Deleting images and pasting a picture's grey values.
#include "editing/ImageEdits.h"

#include "idx/ImageSet.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tesselo;
using Bytes = std::vector<std::uint8_t>;

namespace {

// `images` images of 2 x 2 with `planes` planes; every byte of image i is i + 1.
ImageSet heldSet(std::uint32_t images, std::uint32_t planes = 1) {
    // Images are numbered from 1 in their bytes so that no image reads as zero. With 3 images of 1
    // plane, ImageSize is 4, so bytes 0-3 hold 1, bytes 4-7 hold 2 and bytes 8-11 hold 3. The
    // values stay distinct for up to 255 images.
    ImageSet set;
    set.NumImages = images;
    set.SizeX = 2;
    set.SizeY = 2;
    set.Channels = planes;
    set.ImageSize = 4 * planes;
    set.ImageData.emplace(std::size_t{images} * set.ImageSize);
    for (std::size_t i = 0; i < set.ImageData->size(); ++i)
        set.ImageData->data()[i] = static_cast<std::uint8_t>(i / set.ImageSize + 1);
    return set;
}

// Steps by ImageSize rather than by SizeX * SizeY * Channels, so it returns the bytes as stored
// even when the shape shown covers fewer of them. There is no bounds check: i must lie within the
// buffer.
Bytes image(const ImageSet& set, std::uint32_t i) {
    const auto* start = set.ImageData->data() + i * set.ImageSize;
    return Bytes(start, start + set.ImageSize);
}

}  // namespace

TEST(ImageEdits, DeletingMovesTheImagesBehindDown) {
    struct Case {
        const char* name;
        std::uint32_t images, planes, k;
        std::vector<std::uint8_t> firstBytes;  // first byte of each remaining image
    };
    const Case cases[] = {
        {"first of three", 3, 1, 0, {2, 3}},
        {"middle of five", 5, 1, 2, {1, 2, 4, 5}},
        {"last of three moves nothing", 3, 1, 2, {1, 2}},
        {"three-plane image goes whole", 3, 3, 0, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSet set = heldSet(c.images, c.planes);
        ASSERT_TRUE(deleteImage(set, c.k));
        // The loop indexes firstBytes by image, so a wrong count has to stop the test here.
        ASSERT_EQ(set.NumImages, c.firstBytes.size());
        // Comparing whole images catches a partial move: a three-plane image is 12 bytes, and
        // moving only 4 would leave old values behind the first plane.
        for (std::uint32_t i = 0; i < set.NumImages; ++i)
            EXPECT_EQ(image(set, i), Bytes(set.ImageSize, c.firstBytes[i])) << "image " << i;
    }
}

TEST(ImageEdits, DeletingOverAndOverEmptiesTheSet) {
    ImageSet set = heldSet(4);
    // The counter is unsigned: it runs 3, 2, 1, 0 and then wraps to UINT32_MAX, which ends the
    // loop after four deletions.
    for (std::uint32_t left = 3; left != UINT32_MAX; --left) {
        ASSERT_TRUE(deleteImage(set, 0));
        EXPECT_EQ(set.NumImages, left);
    }
    EXPECT_FALSE(deleteImage(set, 0));
    EXPECT_EQ(set.NumImages, 0u);
}

TEST(ImageEdits, NothingChangesWithoutAHeldSetOrOnAVacantCell) {
    ImageSet empty;
    EXPECT_FALSE(deleteImage(empty, 0));
    EXPECT_FALSE(pasteImage(empty, 0, [](int, int) { return 0u; }));
    ImageSet set = heldSet(2);
    const Bytes before(set.ImageData->data(), set.ImageData->data() + 8);
    // Index 2 is the first one past the two images held, the nearest index that must be refused.
    EXPECT_FALSE(deleteImage(set, 2));
    EXPECT_FALSE(pasteImage(set, 2, [](int, int) { return 0u; }));
    EXPECT_EQ(set.NumImages, 2u);
    EXPECT_EQ(Bytes(set.ImageData->data(), set.ImageData->data() + 8), before);
}

TEST(ImageEdits, PasteStoresInvertedGreyValues) {
    struct Case {
        const char* name;
        std::uint32_t colour;  // red in bits 0-7, green 8-15, blue 16-23
        std::uint8_t stored;
    };
    // The stored byte is 255 less the whole-number average of the three channels. Pure red gives
    // 255 / 3 = 85 and stores 170; (1, 1, 0) gives 2 / 3 = 0 and stores 255. The value for outside
    // the picture stores 0, as white does.
    const Case cases[] = {
        {"white", 0xFFFFFF, 0},
        {"black", 0x000000, 255},
        {"pure red", 0x0000FF, 170},
        {"(1, 1, 0) averages to 0", 0x000101, 255},
        {"outside the picture", 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paste goes to the middle of three images, so a write running over either end shows
        // in a neighbour.
        ImageSet set = heldSet(3);
        ASSERT_TRUE(pasteImage(set, 1, [&](int, int) { return c.colour; }));
        EXPECT_EQ(image(set, 1), Bytes(4, c.stored));
        EXPECT_EQ(image(set, 0), Bytes(4, 1));
        EXPECT_EQ(image(set, 2), Bytes(4, 3));
    }
}

TEST(ImageEdits, PasteReadsThePictureFromItsTopLeftIntoEveryPlane) {
    ImageSet set = heldSet(1, 3);
    // A 1 x 1 black picture: everything else lies outside it.
    ASSERT_TRUE(
        pasteImage(set, 0, [](int x, int y) { return x == 0 && y == 0 ? 0u : 0xFFFFFFFFu; }));
    // Planes lie one after another, 4 bytes each, so the black top-left pixel lands at bytes 0, 4
    // and 8.
    EXPECT_EQ(image(set, 0), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}));
}

// A stored image of 2 x 4 shown by "Old RGB" as three planes of 2 x 1: 6 of its 8 bytes.
TEST(ImageEdits, OldRgbShapeStillEditsTheImagesAsStored) {
    ImageSet set = heldSet(3);
    set.SizeY = 4;
    set.ImageSize = 8;
    set.ImageData.emplace(24);
    for (std::size_t i = 0; i < 24; ++i) set.ImageData->data()[i] = static_cast<std::uint8_t>(i);
    set.Channels = 3;
    set.SizeY = 1;

    ASSERT_TRUE(pasteImage(set, 1, [](int, int) { return 0xFFFFFFu; }));  // white stores 0
    // Image 1 starts at byte 8, its stored size, not at 6, the size shown. The paste fills the six
    // bytes 8 to 13 and leaves 14 and 15 as they were.
    const Bytes pasted(set.ImageData->data(), set.ImageData->data() + 24);
    EXPECT_EQ(pasted, (Bytes{0, 1, 2,  3,  4,  5,  6,  7,  0,  0,  0,  0,
                             0, 0, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));

    ASSERT_TRUE(deleteImage(set, 0));
    EXPECT_EQ(set.NumImages, 2u);
    EXPECT_EQ(image(set, 1), (Bytes{16, 17, 18, 19, 20, 21, 22, 23}));
}
