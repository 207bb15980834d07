// odd's job: the measures and rules on small images whose answers are worked out by hand,
// the planted cases of a made set each found under its check while the sound images and a
// copy of one with a byte changed are not, and the real Fashion-MNIST test images, of which
// blank, inverted and off-centre flag at most 1 in 100.
#include "odd/Odd.h"
#include "support/Fixtures.h"
#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

using namespace tesselo;
using namespace tesselo::fixtures;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kSide = 28;
constexpr std::size_t kPixels = kSide * kSide;

ImageShape shapeOf(std::uint32_t width, std::uint32_t height, std::uint32_t planes = 1) {
    ImageShape shape;
    shape.SizeX = width;
    shape.SizeY = height;
    shape.Channels = planes;
    return shape;
}

std::unique_ptr<TextCanvas> recording(Bitmap&) {
    return std::make_unique<RecordingCanvas>();
}

Result<std::vector<std::uint8_t>> fakePng(const Bitmap& sheet) {
    return std::vector<std::uint8_t>{'P', 'N', 'G', static_cast<std::uint8_t>(sheet.Width() > 0)};
}

Result<OddFindings> findIn(const OddJob& job) {
    return findOdd(job, recording, fakePng);
}

// What a check flagged: the images, ascending.
std::vector<std::uint32_t> flagged(const OddFindings& findings, Check check) {
    std::vector<std::uint32_t> images;
    for (const Flag& f : findings.flags)
        if (f.check == check) images.push_back(f.index);
    return images;
}

// A garment of class 0, a filled block, or of class 1, two trouser legs, each pixel lit
// `level` give or take 20; the background black.
Bytes garment(int kind, int level, std::mt19937& random) {
    Bytes image(kPixels, 0);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const bool lit =
                kind == 0 ? (x >= 6 && x < 22 && y >= 4 && y < 24)
                          : (y >= 2 && y < 26 && ((x >= 8 && x < 12) || (x >= 16 && x < 20)));
            if (lit) image[y * kSide + x] = static_cast<std::uint8_t>(level - 20 + random() % 41);
        }
    return image;
}

Bytes shiftedRight(const Bytes& image, std::uint32_t by) {
    Bytes moved(kPixels, 0);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = by; x < kSide; ++x) moved[y * kSide + x] = image[y * kSide + x - by];
    return moved;
}

struct MadeSet {
    Bytes images;
    Bytes labels;
    std::uint32_t count = 0;

    std::uint32_t add(const Bytes& image, std::uint8_t label) {
        images.insert(images.end(), image.begin(), image.end());
        labels.push_back(label);
        return count++;
    }
    Bytes image(std::uint32_t i) const {
        return Bytes(images.begin() + i * kPixels, images.begin() + (i + 1) * kPixels);
    }
};

}  // namespace

TEST(OddMeasures, EachRuleOnImagesWorkedOutByHand) {
    EXPECT_EQ(blankValue(Bytes{}), std::nullopt);
    EXPECT_EQ(blankValue(Bytes{7}), std::nullopt);  // one byte: nothing to be blank against
    EXPECT_EQ(blankValue(Bytes{7, 7}), 7);
    EXPECT_EQ(blankValue(Bytes{7, 7, 8}), std::nullopt);

    // A 3 x 3 image: its ring of 8 is 0 0 0 9 9 9 9 9, the lower median 9; the centre is not
    // in it. Two planes: both rings, 16 values.
    const Bytes ring = {0, 0, 0, 9, 200, 9, 9, 9, 9};
    EXPECT_EQ(ringBackground(ring, shapeOf(3, 3)), 9);
    Bytes twoPlanes = ring;
    twoPlanes.insert(twoPlanes.end(), {0, 0, 0, 0, 255, 0, 0, 0, 9});
    EXPECT_EQ(ringBackground(twoPlanes, shapeOf(3, 3, 2)), 0);
    EXPECT_EQ(ringBackground(Bytes{40, 30}, shapeOf(1, 2)), 30);  // a thin image: all ring

    EXPECT_FALSE(onOtherSides(127, 0));
    EXPECT_TRUE(onOtherSides(128, 127));
    EXPECT_TRUE(isFaint(1, 9));
    EXPECT_FALSE(isFaint(1, 8));  // 8 x ink = the median: not under it
    EXPECT_EQ(faintThousandths(1, 8), 125u);

    // scaled = (1 x 2 - 0)^2 + 0 = 4 over one image of 2 bytes: sqrt(2) = 1.41421...
    EXPECT_EQ(rmsThousandths(scaledSquares(Bytes{2, 0}, std::vector<std::uint64_t>{0, 0}, 1), 1, 2),
              1414u);
    // Two images' sums 1 and 3, average 0.5 and 1.5: the image 0 2 is 0.5 from it in each.
    EXPECT_EQ(rmsThousandths(scaledSquares(Bytes{0, 2}, std::vector<std::uint64_t>{1, 3}, 2), 2, 2),
              500u);

    std::vector<std::uint32_t> distances{5, 1, 4, 2, 3};  // Q1 2, Q3 4
    const Fence fence = fenceOf(distances);
    EXPECT_EQ(fence.q1, 2u);
    EXPECT_EQ(fence.q3, 4u);
    EXPECT_EQ(fence.fence(), 10u);
    std::vector<std::uint64_t> inks{9, 1, 5, 7};
    EXPECT_EQ(lowerMedian(inks), 5u);
}

// One lit pixel in a row of `width`: its centre x + 0.5 from the left edge.
TEST(OddMeasures, OffCentreIsPastAFifthOfTheSideExactly) {
    struct Case {
        std::uint32_t width, lit;
        bool off;
        std::uint64_t thousandths;
    };
    const Case cases[] = {
        {10, 7, true, 250},                      // 2.5 of 10 from the centre
        {10, 6, false, 150},                     // 1.5 of 10
        {5, 3, false, 200},                      // exactly a fifth: not farther
        {5, 4, true, 400},   {5, 0, true, 400},  // to the left as to the right
        {1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.lit));
        Bytes row(c.width, 0);
        row[c.lit] = 200;
        const Offset across = offsetOf(inkOf(row, shapeOf(c.width, 1), 0), shapeOf(c.width, 1));
        EXPECT_EQ(across.off, c.off);
        EXPECT_EQ(across.thousandths, c.thousandths);
        // The same image standing up: off up or down as it was across.
        const Offset down = offsetOf(inkOf(row, shapeOf(1, c.width), 0), shapeOf(1, c.width));
        EXPECT_EQ(down.off, c.off);
        EXPECT_EQ(down.thousandths, c.thousandths);
    }
    // Ink weighs its distance from the background: on a white background, the dark pixel.
    const Bytes light = {255, 255, 255, 255, 0};
    EXPECT_TRUE(offsetOf(inkOf(light, shapeOf(5, 1), 255), shapeOf(5, 1)).off);
    EXPECT_FALSE(offsetOf(Ink{}, shapeOf(5, 1)).off);  // no ink: nowhere off
}

TEST(OddFinder, EachPlantedCaseIsFoundUnderItsCheckAndNoSoundImageIs) {
    const auto dir = freshDir("odd_planted");
    std::mt19937 random(11);
    MadeSet set;
    for (int k = 0; k < 32; ++k)
        set.add(garment(k % 2, 150 + static_cast<int>(random() % 70), random),
                static_cast<std::uint8_t>(k % 2));
    const std::uint32_t sound = set.count;
    Bytes faint = set.image(0), inverted = set.image(1), copy = set.image(3), checker(kPixels);
    for (std::uint8_t& byte : faint) byte /= 16;
    for (std::uint8_t& byte : inverted) byte = static_cast<std::uint8_t>(255 - byte);
    copy[14 * kSide + 10] ^= 1;
    for (std::size_t p = 0; p < kPixels; ++p) checker[p] = ((p / kSide + p % kSide) % 2) * 255;
    struct Planted {
        const char* what;
        std::uint32_t index;
        Check check;
    };
    const Planted planted[] = {
        {"all 0", set.add(Bytes(kPixels, 0), 0), Check::Blank},
        {"all 255", set.add(Bytes(kPixels, 255), 1), Check::Blank},
        {"at 1/16 of its bytes", set.add(faint, 0), Check::Faint},
        {"255 less the image", set.add(inverted, 1), Check::Inverted},
        {"moved 10 pixels", set.add(shiftedRight(set.image(2), 10), 0), Check::OffCentre},
        {"a checkerboard among trousers", set.add(checker, 1), Check::Outlier},
    };
    const std::uint32_t changedCopy = set.add(copy, 1);
    const std::string images =
        writeFile(dir / "set.idx", idxBytes(0x803, {set.count, kSide, kSide}, set.images));
    const std::string labels =
        writeFile(dir / "labels.idx", idxBytes(0x801, {set.count}, set.labels));
    const Result<OddFindings> found = findIn({.images = images, .labels = labels});
    ASSERT_TRUE(found.ok()) << found.status().message;
    const OddFindings& findings = *found;
    EXPECT_EQ(findings.background, 0);
    for (const Planted& p : planted) {
        const auto under = flagged(findings, p.check);
        EXPECT_TRUE(std::binary_search(under.begin(), under.end(), p.index)) << p.what;
    }
    for (const Flag& f : findings.flags) {
        EXPECT_GE(f.index, sound) << "a sound image flagged " << nameOf(f.check);
        EXPECT_NE(f.index, changedCopy) << "the copy flagged " << nameOf(f.check);
    }
    // A blank image gets no other flag, whatever its class's rules would say.
    for (const Flag& f : findings.flags) {
        if (f.index == planted[0].index || f.index == planted[1].index) {
            EXPECT_EQ(f.check, Check::Blank);
        }
    }
    EXPECT_TRUE(std::is_sorted(findings.flags.begin(), findings.flags.end()));

    // Without labels the set is one class: the checks that do not ask a class find the same.
    const Result<OddFindings> foundInOne = findIn({.images = images});
    ASSERT_TRUE(foundInOne.ok()) << foundInOne.status().message;
    const OddFindings& oneClass = *foundInOne;
    for (const Check check : {Check::Blank, Check::Inverted, Check::OffCentre})
        EXPECT_EQ(flagged(oneClass, check), flagged(findings, check)) << nameOf(check);
    EXPECT_FALSE(oneClass.byClass);
}

TEST(OddFinder, TheFashionMnistTestImagesAreAlmostNeverBlankInvertedOrOffCentre) {
    const fs::path samples = fs::path(TESSELO_SAMPLES) / "t10k-images.idx";
    if (!fs::exists(samples)) GTEST_SKIP() << "no sample set at " << samples;
    const Result<OddFindings> found = findIn({.images = samples.string()});
    ASSERT_TRUE(found.ok()) << found.status().message;
    const OddFindings& findings = *found;
    ASSERT_EQ(findings.images, 10000u);
    std::set<std::uint32_t> odd;
    for (const Flag& f : findings.flags)
        if (f.check == Check::Blank || f.check == Check::Inverted || f.check == Check::OffCentre)
            odd.insert(f.index);
    EXPECT_LE(odd.size(), 100u);
    EXPECT_EQ(findings.background, 0);
}
