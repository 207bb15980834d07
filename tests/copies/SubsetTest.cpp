// Choosing images and writing them as a new set with labels in step.
#include "copies/Subset.h"

#include "support/TenImages.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

// Runs writeSubset over small sets made on disk and compares the written files byte for byte with
// sets built by idxBytes. A job picks images by class or by a range, and the output must keep the
// source's signature, plane and image sizes and byte order, with the image count alone changed.
// Failing jobs are checked by their outcome and by the absence of the output file.
TEST(Subset, AClassSubsetKeepsEveryLabelWithItsImage) {
    for (const bool big : {true, false}) {
        TenImages set(big ? "subset_class_big" : "subset_class_little", big);
        SubsetJob job{.images = set.images,
                      .out = (set.dir / "out.idx").string(),
                      .labels = set.labels,
                      .labelsOut = (set.dir / "out-labels.idx").string(),
                      .selection = {.classes = std::bitset<256>().set(1)},
                      .force = false};
        ASSERT_EQ(writeSubset(job).outcome, Outcome::Done);
        Bytes data;
        // Images 1, 4 and 7 are the ones labelled 1. Each is 2 x 3 with its own index in all 6
        // bytes, so a wrong or misplaced image shows.
        for (const std::uint8_t i : {1, 4, 7}) data.insert(data.end(), 6, i);
        EXPECT_EQ(readFile(job.out), idxBytes(0x803, {3, 2, 3}, data, big));
        EXPECT_EQ(readFile(*job.labelsOut), idxBytes(0x801, {3}, {1, 1, 1}, big));
    }
}

TEST(Subset, SignaturesAndPlanesAreKept) {
    const auto dir = freshDir("subset_signatures");
    const Bytes data = patternData(4, 12);  // 4 images of 3 planes of 2 x 2
    const std::string rgb = writeFile(dir / "rgb.idx", idxBytes(0x804, {4, 3, 2, 2}, data, false));
    // The range is half open: {2, 4} takes images 2 and 3, which start at byte 2 * 12 = 24.
    SubsetJob job{
        .images = rgb, .out = (dir / "out.idx").string(), .selection = {.range = ImageRange{2, 4}}};
    ASSERT_EQ(writeSubset(job).outcome, Outcome::Done);
    EXPECT_EQ(readFile(job.out),
              idxBytes(0x804, {2, 3, 2, 2}, Bytes(data.begin() + 24, data.end()), false));

    // 0x805: two counts; the images are their product.
    const std::string nested =
        writeFile(dir / "nested.idx", idxBytes(0x805, {2, 2, 3, 2, 2}, data));
    job.images = nested;
    // The first job left out.idx behind, so the second may only replace it by force.
    job.force = true;
    // Images 1 and 2 of the 2 * 2 are bytes 12 to 36; the counts become 2 and 1.
    job.selection = {.range = ImageRange{1, 3}};
    ASSERT_EQ(writeSubset(job).outcome, Outcome::Done);
    EXPECT_EQ(readFile(job.out),
              idxBytes(0x805, {2, 1, 3, 2, 2}, Bytes(data.begin() + 12, data.begin() + 36)));
}

TEST(Subset, FailuresLeaveNoOutput) {
    TenImages set("subset_fails");
    const auto out = set.dir / "out.idx";
    // Compressed, the set is read once, as it is copied: a cut is found on the way.
    Bytes data = readFile(set.images);
    // The bytes go before compression, so the gzip stream is whole and only the header's counts
    // reveal the loss.
    data.resize(data.size() - 3);
    const std::string cut = writeFile(set.dir / "cut.idx.gz", gzipBytes(data));
    const std::pair<SubsetJob, Outcome> cases[] = {
        {{.images = cut, .out = out.string()}, Outcome::Unreadable},
        {{.images = set.images, .out = out.string(), .selection = {.range = ImageRange{0, 11}}},
         Outcome::Problems},
        {{.images = set.images, .out = out.string(), .labelsOut = (set.dir / "l.idx").string()},
         Outcome::Usage},
        {{.images = set.labels, .out = out.string()}, Outcome::Problems},  // not an image set
        {{.images = (set.dir / "absent.idx").string(), .out = out.string()}, Outcome::Unreadable},
    };
    for (const auto& [job, outcome] : cases) {
        const Result<void> r = writeSubset(job);
        EXPECT_EQ(r.outcome, outcome) << r.message;
        EXPECT_FALSE(std::filesystem::exists(out)) << r.message;
    }
}
