// Composing cell bitmaps: exact pixel words for grey, colour, inverted and scaled images.
#include "display/CellRenderer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tesselo;
using Bytes = std::vector<std::uint8_t>;

// Composes cells from small images with composeCell and checks single pixels as 0xRRGGBB words,
// along with the bitmap's size. The tests cover the options one by one: inversion, combined
// planes, scale and the annotation margin. The last one checks that drawable and composeCell turn
// down shapes too large to show.
TEST(CellRenderer, PixelsAreGreyOrCombinedPlanesInvertedOnRequest) {
    struct Case {
        const char* name;
        Bytes image;  // one pixel per plane
        std::uint32_t planes;
        DisplayOptions options;
        std::uint32_t pixel;
    };
    // A grey byte fills all three colour bytes: 128 is 0x80 and gives 0x808080. Inversion takes
    // each from 255, so 128 becomes 127, or 0x7F. Combined planes run from red in the high byte to
    // blue in the low: 18, 52, 86 are 0x12, 0x34, 0x56.
    const Case cases[] = {
        {"grey 0", {0}, 1, {}, 0x000000},
        {"grey 0 inverted", {0}, 1, {.invert = true}, 0xFFFFFF},
        {"grey 128", {128}, 1, {}, 0x808080},
        {"grey 128 inverted", {128}, 1, {.invert = true}, 0x7F7F7F},
        {"colour", {18, 52, 86}, 3, {.rgbCombine = true}, 0x123456},
        {"colour inverted", {18, 52, 86}, 3, {.rgbCombine = true, .invert = true}, 0xEDCBA9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap bitmap = composeCell(c.image, {1, 1, c.planes}, c.options).value();
        EXPECT_EQ(bitmap.pixel(0, 0), c.pixel);
    }
}

TEST(CellRenderer, ScaleThreeFillsThreeByThreeBlocks) {
    Bytes image(28 * 28);
    // Values wrap after 255, but neighbouring pixels still differ, so a block shifted by one pixel
    // is noticed.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    const Bitmap bitmap = composeCell(image, {28, 28, 1}, {.scale = 3}).value();
    ASSERT_EQ(bitmap.Width(), 84);
    ASSERT_EQ(bitmap.Height(), 84);
    // Bitmap pixel (5, 4) comes from image column 1, row 1, which is byte 29.
    for (int y = 0; y < 84; ++y)
        for (int x = 0; x < 84; ++x)
            ASSERT_EQ(bitmap.pixel(x, y), image[(y / 3) * 28 + x / 3] * 0x010101u) << x << "," << y;
}

TEST(CellRenderer, AnnotationMarginIsWhiteAndOutsideTheImage) {
    const Bytes image(28 * 28, 0);
    const Bitmap bitmap = composeCell(image, {28, 28, 1}, {.scale = 3, .info = true}).value();
    // 28 * 3 = 84 for the image and 12 for the margin, on the right and below.
    ASSERT_EQ(bitmap.Width(), 96);
    ASSERT_EQ(bitmap.Height(), 96);
    // The image is black up to its last pixel, so white beginning at 84 fixes the border exactly.
    EXPECT_EQ(bitmap.pixel(83, 83), 0u);
    for (const auto& [x, y] : {std::pair{84, 0}, {95, 50}, {0, 84}, {50, 95}, {95, 95}})
        EXPECT_EQ(bitmap.pixel(x, y), kWhite) << x << "," << y;
}

TEST(CellRenderer, PlanesStandOneBelowTheOtherWithoutCombine) {
    const Bytes image{10, 20, 30};  // three planes of 1 x 1
    const Bitmap bitmap = composeCell(image, {1, 1, 3}, {.scale = 2}).value();
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 6);
    // At scale 2 each plane takes two rows: 0 and 1 show 10, 2 and 3 show 20, 4 and 5 show 30.
    for (int y = 0; y < 6; ++y) EXPECT_EQ(bitmap.pixel(1, y), image[y / 2] * 0x010101u);
}

TEST(CellRenderer, PlanesPastTheBytesHeldShowAsZero) {
    const Bytes onePlane{200, 100};  // 2 x 1, one plane, combined as if it had three
    const Bitmap bitmap = composeCell(onePlane, {2, 1, 1}, {.rgbCombine = true}).value();
    // 200 is 0xC8 and lands in red; green and blue have no bytes behind them.
    EXPECT_EQ(bitmap.pixel(0, 0), 0xC80000u);
    EXPECT_EQ(bitmap.pixel(1, 0), 0x640000u);
}

TEST(CellRenderer, OversizedCellsAreRefusedBeforeAnyAllocation) {
    const Result<void> huge = drawable({65535, 65535, 1}, {});
    EXPECT_EQ(huge.outcome, Outcome::Problems);
    EXPECT_NE(huge.message.find("too large to show"), std::string::npos) << huge.message;
    // 0xFFFFFFFF * 6 does not fit in 32 bits, so a wrapped width must not pass for a small one.
    EXPECT_FALSE(drawable({0xFFFFFFFF, 1, 1}, {.scale = 6}).ok());
    EXPECT_FALSE(composeCell(Bytes{}, {0xFFFFFFFF, 1, 1}, {.scale = 6}));
    EXPECT_TRUE(drawable({200, 200, 3}, {.scale = 6}).ok());
}
