// Choosing images: ranges, classes, lists of numbers to keep or drop; and the chosen images
// copied in the order chosen.
#include "sets/ChosenImages.h"
#include "sets/Selection.h"

#include "support/Compress.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Chooses from a set of 10 images and lists the choice in the order forEach visits it. labels is
// needed only when the selection names classes. A failed choice is reported and gives an empty
// list, so the result is not dereferenced without a value.
std::vector<std::uint32_t> chosen(const Selection& s,
                                  const std::vector<std::uint8_t>& labels = {}) {
    const Result<Choice> r = chooseImages(s, 10, labels);
    EXPECT_EQ(r.status().outcome, Outcome::Done) << r.status().message;
    if (!r.ok()) return {};
    const Choice& choice = *r;
    std::vector<std::uint32_t> out;
    choice.forEach([&out](std::uint32_t i) {
        out.push_back(i);
        // Returning true asks for the next image.
        return true;
    });
    // size() must agree with what the walk visits, also when lists, ranges and classes have
    // filtered one another.
    EXPECT_EQ(out.size(), choice.size());
    return out;
}

}  // namespace

// One bit for each value a label byte can have. bitset::set throws for a position past 255, and a
// negative number becomes a huge position through the cast, so it throws as well.
std::bitset<256> classes(std::initializer_list<int> ks) {
    std::bitset<256> set;
    for (const int k : ks) set.set(static_cast<std::size_t>(k));
    return set;
}

TEST(Selection, RangesClassesAndListsChooseTogetherInTheListsOrder) {
    const auto dir = freshDir("selection");
    // The blank line is passed over, and the carriage return after 9 is not taken as part of the
    // number.
    const std::string keep = writeText(dir / "keep.txt", "2\n7\n\n9\r\n");
    const std::string drop = writeText(dir / "drop.txt", "2\n");
    const std::string reordered = writeText(dir / "reordered.txt", "9\n0\n5\n2\n");
    const std::string dropRepeated = writeText(dir / "drop-repeated.txt", "7\n2\n7\n");
    // A report of pairs: column a holds 1, 3, 1 and column b holds 8, 4, 4.
    const std::string pairs = writeText(dir / "pairs.csv", "a,b,rms\n1,8,0\n3,4,0\n1,4,2.5\n");
    // Image i has label i % 3, so class 0 is 0, 3, 6, 9, class 1 is 1, 4, 7 and class 2 is 2, 5,
    // 8.
    const std::vector<std::uint8_t> labels{0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(chosen({}), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The end of a range is exclusive, and an end left out reaches to that side of the set, as the
    // next two lines show.
    EXPECT_EQ(chosen({.range = ImageRange{3, 6}}), (V{3, 4, 5}));
    EXPECT_EQ(chosen({.range = ImageRange{{}, 2}}), (V{0, 1}));
    EXPECT_EQ(chosen({.range = ImageRange{8, {}}}), (V{8, 9}));
    EXPECT_EQ(chosen({.classes = classes({2, 0})}, labels), (V{0, 2, 3, 5, 6, 8, 9}));
    EXPECT_EQ(chosen({.indicesFiles = {keep}}), (V{2, 7, 9}));
    EXPECT_EQ(chosen({.indicesFiles = {keep}, .dropFiles = {drop}}), (V{7, 9}));
    // The range leaves images 5 to 9, and of those only 7 has label 1.
    EXPECT_EQ(chosen({.range = ImageRange{5, 10}, .classes = classes({1})}, labels), (V{7}));
    // Kept in the list's order, filtered by the rest of the selection.
    EXPECT_EQ(chosen({.indicesFiles = {reordered}}), (V{9, 0, 5, 2}));
    // Of 9, 0, 5, 2 the range 1 to 8 removes 9 and 0, and the drop list removes 2.
    EXPECT_EQ(chosen({.range = ImageRange{1, 9}, .indicesFiles = {reordered}, .dropFiles = {drop}}),
              (V{5}));
    EXPECT_EQ(chosen({.classes = classes({0}), .indicesFiles = {reordered}}, labels), (V{9, 0}));
    // Dropped once however often listed.
    EXPECT_EQ(chosen({.dropFiles = {dropRepeated}}), (V{0, 1, 3, 4, 5, 6, 8, 9}));
    // One column for both lists: the second image of each pair.
    EXPECT_EQ(chosen({.dropFiles = {pairs}, .column = "b"}), (V{0, 1, 2, 3, 5, 6, 7, 9}));
    // Several lists: every image any of them names, once; kept ascending.
    EXPECT_EQ(chosen({.dropFiles = {drop, dropRepeated}}), (V{0, 1, 3, 4, 5, 6, 8, 9}));
    // Images 2 and 9 are in both lists, which is allowed; only a repeat within one list to keep is
    // refused. With two lists there is no single order to follow, so the result is ascending.
    EXPECT_EQ(chosen({.indicesFiles = {reordered, keep}}), (V{0, 2, 5, 7, 9}));
    // The union 0, 2, 5, 7, 9 without the dropped 2 and 7.
    EXPECT_EQ(chosen({.indicesFiles = {keep, reordered}, .dropFiles = {drop, dropRepeated}}),
              (V{0, 5, 9}));
}

TEST(Selection, WhatCannotBeChosenIsSaid) {
    const auto dir = freshDir("selection_problems");
    const std::string past = writeText(dir / "past.txt", "3\n10\n");
    const std::string word = writeText(dir / "word.txt", "3\nthree\n");
    const std::string repeated = writeText(dir / "repeated.txt", "7\n2\n\n7\n");
    const std::string pairs = writeText(dir / "pairs.csv", "a,b\n1,2\n2,1\n3,2\n");
    const std::string plain = writeText(dir / "plain.txt", "1\n");
    // Every image has label 4, so choosing class 9 matches none.
    const std::vector<std::uint8_t> labels(10, 4);
    struct Case {
        Selection selection;
        Outcome outcome;
        const char* says;
    };
    const Case cases[] = {
        {{.range = ImageRange{5, 11}}, Outcome::Problems, "goes past the last image"},
        {{.range = ImageRange{6, 5}}, Outcome::Problems, "past its end at 5"},
        {{.range = ImageRange{5, 5}}, Outcome::Problems, "the selection is empty"},
        {{.classes = classes({9})}, Outcome::Problems, "the selection is empty"},
        {{.indicesFiles = {past}}, Outcome::Problems, "line 2: image 10 is past the last image"},
        {{.dropFiles = {word}}, Outcome::Problems, "line 2: \"three\" is not an image number"},
        {{.indicesFiles = {repeated}}, Outcome::Problems, "line 4: image 7 is listed again"},
        {{.indicesFiles = {pairs}, .column = "b"},
         Outcome::Problems,
         "line 4: image 2 is listed again"},
        // One column for both lists: a plain list has none by that name.
        {{.indicesFiles = {plain}, .dropFiles = {pairs}, .column = "a"},
         Outcome::Problems,
         "plain.txt\" has no header line, so no column is named \"a\""},
        {{.indicesFiles = {pairs}, .column = "c"}, Outcome::Problems, "has no column \"c\""},
        {{.indicesFiles = {dir.string()}}, Outcome::Unreadable, "cannot read"},
        {{.indicesFiles = {"/dev/zero"}}, Outcome::Unreadable, "not a regular file"},
    };
    for (const Case& c : cases) {
        const Result<void> r = chooseImages(c.selection, 10, labels).status();
        EXPECT_EQ(r.outcome, c.outcome) << c.says << ": " << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
}

// Each image's first byte is its number, so the copy says which images came in which order.
TEST(Selection, ImagesAreCopiedInTheListsOrderWhateverThePassesTake) {
    const auto dir = freshDir("selection_copy");
    // Ten images of 4 bytes. The first byte of each is its number, 0 to 9, and the others are 100
    // plus their offset, 101 to 139, so they cannot pass for a number: image 2 is 2, 109, 110,
    // 111.
    Bytes data(10 * 4);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i % 4 == 0 ? i / 4 : 100 + i);
    const Bytes set = idxBytes(0x803, {10, 2, 2}, data);
    const std::string plain = writeFile(dir / "set.idx", set);
    const std::string gz = writeFile(dir / "set.idx.gz", gzipBytes(set));
    const std::string xz = writeFile(dir / "set.idx.xz", xzBytes(set));
    const std::string list = writeText(dir / "list.txt", "9\n0\n5\n4\n8\n1\n");
    const std::string ascending = writeText(dir / "ascending.txt", "1\n4\n5\n6\n");
    struct Case {
        std::string list;
        std::uint64_t passBytes;  // 4 bytes an image
        std::vector<std::uint8_t> firstBytes;
    };
    // A limit of 8 bytes holds two images, so the passes take 9 and 0, then 5 and 4, then 8 and 1.
    // A limit of 1 is smaller than an image and must still take one each time, or the copy would
    // not advance. The order of the result must not depend on the limit.
    const Case cases[] = {
        {list, 64 << 20, {9, 0, 5, 4, 8, 1}},  // one pass
        {list, 8, {9, 0, 5, 4, 8, 1}},         // three passes, each back to the start
        {list, 1, {9, 0, 5, 4, 8, 1}},         // an image a pass
        {ascending, 4, {1, 4, 5, 6}},          // in runs, read straight through
    };
    for (const std::string& file : {plain, gz, xz}) {
        for (const Case& c : cases) {
            // Opened anew for each case, so that no case starts from where the copy before it left
            // the stream.
            Result<ChosenImages> opened =
                openChosen(file, std::nullopt, {.indicesFiles = {c.list}});
            ASSERT_TRUE(opened.ok());
            ChosenImages& chosen = *opened;
            Bytes copied;
            const Result<void> copiedAll = chosen.stream->copyImages(
                chosen.chosen,
                [&](std::uint32_t first, std::span<const std::uint8_t> block) {
                    // A block may hold several images with consecutive numbers, first being the
                    // number of its first one; each step of 4 bytes is one image.
                    for (std::size_t k = 0; k < block.size(); k += 4) {
                        EXPECT_EQ(block[k], first + k / 4);  // numbered as they are
                        copied.insert(copied.end(), block.begin() + k, block.begin() + k + 4);
                    }
                    return true;
                },
                c.passBytes);
            EXPECT_TRUE(copiedAll.ok()) << file << ": " << copiedAll.message;
            // Has to stop the test on a wrong size: the comparisons below read copied at offsets
            // worked out from the expected count.
            ASSERT_EQ(copied.size(), 4 * c.firstBytes.size());
            for (std::size_t n = 0; n < c.firstBytes.size(); ++n) {
                const std::size_t at = 4 * std::size_t{c.firstBytes[n]};
                EXPECT_TRUE(std::equal(copied.begin() + 4 * n, copied.begin() + 4 * n + 4,
                                       data.begin() + at))
                    << file << " record " << n << " after passes of " << c.passBytes;
            }
        }
    }
}

// A pass that goes back to the start reads the file anew: gone or cut short since, it is
// said, not taken for the images.
TEST(Selection, AFileThatChangedBeforeAPassIsSaid) {
    const auto dir = freshDir("selection_changed");
    const Bytes set = idxBytes(0x803, {10, 2, 2}, patternData(10, 4));
    const std::string gz = writeFile(dir / "set.idx.gz", gzipBytes(set));
    // Image 1 lies before image 5, and the limit of 4 bytes below allows one image a pass, so the
    // second pass has to go back and open the file again.
    const std::string list = writeText(dir / "list.txt", "5\n1\n");
    for (const bool removed : {true, false}) {
        Result<ChosenImages> opened = openChosen(gz, std::nullopt, {.indicesFiles = {list}});
        ASSERT_TRUE(opened.ok());
        ChosenImages& chosen = *opened;
        std::filesystem::remove(gz);  // the open stream keeps reading the old file
        // The new file is written after the old one is removed, so it is a separate file and the
        // open stream is unaffected. Its gzip stream is complete but holds only 20 bytes: the
        // 16-byte header and image 0. Image 1 is therefore missing when the second pass looks for
        // it.
        if (!removed) writeFile(gz, gzipBytes(Bytes(set.begin(), set.begin() + 20)));
        std::vector<std::uint32_t> copied;
        const Result<void> r = chosen.stream->copyImages(
            chosen.chosen,
            [&](std::uint32_t first, std::span<const std::uint8_t>) {
                copied.push_back(first);
                return true;
            },
            4);
        // The first pass has already delivered image 5 when the failure comes: a caller may have
        // received part of the images before it learns of the error.
        EXPECT_EQ(copied, std::vector<std::uint32_t>{5});
        EXPECT_EQ(r.outcome, Outcome::Unreadable);
        EXPECT_NE(r.message.find(removed ? "No such file" : "ends before"), std::string::npos)
            << r.message;
        // Puts the whole file back, since the next round opens it at its start and this round has
        // removed or shortened it.
        writeFile(gz, gzipBytes(set));
    }
}
