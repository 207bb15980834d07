// Choosing images and writing them as a new set (or a NumPy array) with labels in step.
#include "Npy.h"
#include "Subset.h"

#include "Compress.h"
#include "LabelsFile.h"
#include "OpenSet.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Ten images of 3 x 2, image i filled with i; labels i mod 3.
struct TenImages {
    std::filesystem::path dir;
    std::string images, labels;
    explicit TenImages(const std::string& name, bool bigEndian = true) : dir(freshDir(name)) {
        Bytes data, classes;
        // Each pixel holds its image's number, so the bytes of an output show which images were
        // picked. The labels run 0, 1, 2, 0 and so on: class 1 is images 1, 4 and 7, class 2 is
        // images 2, 5 and 8, and class 0 has four images.
        for (std::uint8_t i = 0; i < 10; ++i) {
            data.insert(data.end(), 6, i);
            classes.push_back(i % 3);
        }
        images = writeFile(dir / "set.idx", idxBytes(0x803, {10, 2, 3}, data, bigEndian));
        // The labels are gzipped while the images are plain, so a test that passes both also
        // covers reading compressed input.
        labels = writeFile(dir / "labels.gz", gzipBytes(idxBytes(0x801, {10}, classes, bigEndian)));
    }
};

std::vector<std::uint32_t> chosen(const Selection& s,
                                  const std::vector<std::uint8_t>& labels = {}) {
    std::vector<std::uint32_t> out;
    const Result r = chooseImages(s, 10, labels, out);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message;
    return out;
}

}  // namespace

TEST(Selection, RangesClassesAndNumberFiles) {
    const auto dir = freshDir("selection");
    // Out of order, with a blank line and a CRLF ending, so the reader has to cope with all three.
    const std::string keep = writeText(dir / "keep.txt", "7\n2\n\n9\r\n");
    const std::string drop = writeText(dir / "drop.txt", "2\n");
    const std::vector<std::uint8_t> labels{0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(chosen({}), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The end of a range is exclusive: 3:6 gives 3, 4 and 5.
    EXPECT_EQ(chosen({.range = "3:6"}), (V{3, 4, 5}));
    EXPECT_EQ(chosen({.range = ":2"}), (V{0, 1}));
    EXPECT_EQ(chosen({.range = "8:"}), (V{8, 9}));
    EXPECT_EQ(chosen({.classes = "2,0"}, labels), (V{0, 2, 3, 5, 6, 8, 9}));
    EXPECT_EQ(chosen({.indicesFile = keep}), (V{2, 7, 9}));  // in image order
    EXPECT_EQ(chosen({.indicesFile = keep, .dropFile = drop}), (V{7, 9}));
    // Filters narrow each other: the range leaves 5 to 9, and of class 1 (images 1, 4 and 7) only
    // 7 lies there.
    EXPECT_EQ(chosen({.range = "5:10", .classes = "1"}, labels), (V{7}));
}

TEST(Selection, WhatCannotBeChosenIsSaid) {
    const auto dir = freshDir("selection_problems");
    const std::string past = writeText(dir / "past.txt", "3\n10\n");
    const std::string word = writeText(dir / "word.txt", "three\n");
    const std::pair<Selection, const char*> cases[] = {
        {{.range = "5:11"}, "goes past the last image"},
        {{.range = "6:5"}, "A is past B"},
        {{.range = "5"}, "expected A:B"},
        {{.classes = "1"}, "--class needs --labels"},
        {{.indicesFile = past}, "line 2: image 10 is past the last image"},
        {{.dropFile = word}, "line 1: not an image number"},
    };
    for (const auto& [selection, says] : cases) {
        std::vector<std::uint32_t> out;
        const Result r = chooseImages(selection, 10, {}, out);
        EXPECT_EQ(r.outcome, Outcome::Problems) << says;
        EXPECT_NE(r.message.find(says), std::string::npos) << r.message;
    }
}

TEST(Subset, AClassSubsetKeepsEveryLabelWithItsImage) {
    for (const bool big : {true, false}) {
        TenImages set(big ? "subset_class_big" : "subset_class_little", big);
        SubsetJob job{.images = set.images,
                      .out = (set.dir / "out.idx").string(),
                      .labels = set.labels,
                      .labelsOut = (set.dir / "out-labels.idx").string(),
                      .selection = {.classes = "1"},
                      .force = false};
        ASSERT_EQ(writeSubset(job).outcome, Outcome::Done);
        Bytes data;
        for (const std::uint8_t i : {1, 4, 7}) data.insert(data.end(), 6, i);
        // The expected bytes are built with the input's byte order, so a subset that switched
        // order would fail in one of the two rounds.
        EXPECT_EQ(readFile(job.out), idxBytes(0x803, {3, 2, 3}, data, big));
        EXPECT_EQ(readFile(*job.labelsOut), idxBytes(0x801, {3}, {1, 1, 1}, big));
    }
}

TEST(Subset, SignaturesAndPlanesAreKept) {
    const auto dir = freshDir("subset_signatures");
    const Bytes data = patternData(4, 12);  // 4 images of 3 planes of 2 x 2
    const std::string rgb = writeFile(dir / "rgb.idx", idxBytes(0x804, {4, 3, 2, 2}, data, false));
    SubsetJob job{.images = rgb, .out = (dir / "out.idx").string(), .selection = {.range = "2:4"}};
    ASSERT_EQ(writeSubset(job).outcome, Outcome::Done);
    // An image takes 3 * 2 * 2 = 12 bytes, so images 2 and 3 start at byte 24.
    EXPECT_EQ(readFile(job.out),
              idxBytes(0x804, {2, 3, 2, 2}, Bytes(data.begin() + 24, data.end()), false));

    // 0x805: two counts; the images are their product.
    const std::string nested =
        writeFile(dir / "nested.idx", idxBytes(0x805, {2, 2, 3, 2, 2}, data));
    job.images = nested;
    // The first job already left a file at this output path.
    job.force = true;
    job.selection = {.range = "1:3"};
    ASSERT_EQ(writeSubset(job).outcome, Outcome::Done);
    // Images 1 and 2 straddle the two groups of two, yet the result is written as counts 2 and 1,
    // whose product is the two images kept. Their bytes run from 12 to 36.
    EXPECT_EQ(readFile(job.out),
              idxBytes(0x805, {2, 1, 3, 2, 2}, Bytes(data.begin() + 12, data.begin() + 36)));
}

TEST(Subset, FailuresLeaveNoOutput) {
    TenImages set("subset_fails");
    const auto out = set.dir / "out.idx";
    // The second case asks for a labels output without giving labels. A missing input is
    // Unreadable, while bad requests and wrong kinds of file are Problems.
    const std::pair<SubsetJob, Outcome> cases[] = {
        {{.images = set.images, .out = out.string(), .selection = {.range = "0:11"}},
         Outcome::Problems},
        {{.images = set.images, .out = out.string(), .labelsOut = (set.dir / "l.idx").string()},
         Outcome::Problems},
        {{.images = set.labels, .out = out.string()}, Outcome::Problems},  // not an image set
        {{.images = (set.dir / "absent.idx").string(), .out = out.string()}, Outcome::Unreadable},
    };
    for (const auto& [job, outcome] : cases) {
        const Result r = writeSubset(job);
        EXPECT_EQ(r.outcome, outcome) << r.message;
        // The cases share one output path, so a file left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(out)) << r.message;
    }
}

TEST(Npy, HeaderAndBytesReadBack) {
    TenImages set("npy_export");
    NpyJob job{.images = set.images,
               .out = (set.dir / "set.npy").string(),
               .labels = set.labels,
               .selection = {.classes = "2"}};
    ASSERT_EQ(exportNpy(job).outcome, Outcome::Done);
    const Bytes file = readFile(job.out);
    // Fatal, since the lines below index bytes 8 and 9 and step past the first ten.
    ASSERT_GE(file.size(), 10u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0}));
    // The header length is two bytes, low byte first. It excludes the ten bytes before the text,
    // hence the 10 added in the alignment check: a length of 118 would give 128, twice 64.
    const std::size_t length = file[8] | (file[9] << 8);
    EXPECT_EQ((10 + length) % 64, 0u);
    const std::string dict(file.begin() + 10,
                           file.begin() + 10 + static_cast<std::ptrdiff_t>(length));
    // Compared only up to the closing brace, because padding may follow it before the final
    // newline.
    EXPECT_EQ(dict.substr(0, dict.find('}') + 1),
              "{'descr': '|u1', 'fortran_order': False, 'shape': (3, 2, 3), }");
    EXPECT_EQ(dict.back(), '\n');
    Bytes data;
    for (const std::uint8_t i : {2, 5, 8}) data.insert(data.end(), 6, i);
    EXPECT_EQ(Bytes(file.begin() + 10 + static_cast<std::ptrdiff_t>(length), file.end()), data);
    // The text before 'shape' is 41 characters, and the ten-byte prefix makes it 51, so npyHeader
    // returns the prefix too.
    EXPECT_EQ(npyHeader({4, 3, 28, 28}).find("'shape': (4, 3, 28, 28), }"), 51u);
    // Python needs the trailing comma: (7) would be a plain number, not a tuple.
    EXPECT_NE(npyHeader({7}).find("'shape': (7,), }"), std::string::npos);
}
