// The header value type: parsing (byte order, the report lines, the signature table, refused
// headers), reading to its end, encoding, and the layouts writers use.
#include "idx/IdxHeader.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Many calls pass a temporary that is gone when the statement ends, so the header returned has to
// own its report and sizes instead of pointing into the bytes.
IdxHeader parse(const Bytes& bytes) {
    return parseIdxHeader(bytes);
}

}  // namespace

// The header words are written in both orders while the expected values stay the same, so only
// SwapBytes may differ. It is true for the big-endian file.
TEST(IdxHeader, BothByteOrdersGiveTheSameHeader) {
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const IdxHeader h = parse(idxBytes(0x803, {10000, 28, 28}, {}, big));
        EXPECT_TRUE(h.result.ok());
        EXPECT_EQ(h.SwapBytes, big);
        EXPECT_EQ(h.Signature, 0x803u);
        // Compared character for character, so a change of wording in the parser has to be made
        // here too. The signature is shown in decimal: 0x803 is 2051.
        EXPECT_EQ(h.report, (std::vector<std::string>{"Signature: 2051", "Dimmensions: 3",
                                                      "Dim 0: 10000", "Dim 1: 28", "Dim 2: 28"}));
        EXPECT_EQ(h.geometry.NumImages, 10000u);
        EXPECT_EQ(h.geometry.ImageSize, 784u);
        // One magic word and three sizes of 4 bytes each: 4 + 3 * 4 = 16.
        EXPECT_EQ(h.headerLength(), 16u);
    }
}

// One row of the table: a header's signature and sizes, then the geometry they must give. The
// row's name also becomes part of the test's name.
struct SignatureCase {
    const char* name;
    std::uint32_t signature;
    std::vector<std::uint32_t> dims;
    std::uint32_t images, channels, sizeY, sizeX;
    bool rgbCombine;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a dump
// of the struct's bytes.
void PrintTo(const SignatureCase& c, std::ostream* os) {
    *os << c.name;
}

class SignatureTable : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureTable, GivesTheGeometryOfItsRow) {
    const SignatureCase& c = GetParam();
    const IdxHeader h = parse(idxBytes(c.signature, c.dims, {}));
    // Fatal, because the geometry of a refused header would only add misleading failures below.
    ASSERT_TRUE(h.result.ok()) << h.result.message;
    EXPECT_EQ(h.geometry.NumImages, c.images);
    EXPECT_EQ(h.geometry.Channels, c.channels);
    EXPECT_EQ(h.geometry.SizeY, c.sizeY);
    EXPECT_EQ(h.geometry.SizeX, c.sizeX);
    EXPECT_EQ(h.geometry.ImageSize, c.channels * c.sizeX * c.sizeY);
    EXPECT_EQ(h.checkRgbCombine, c.rgbCombine);
    // Counts the sizes as stored, so 0x805 gives 5 although its first two are merged into one
    // image count.
    EXPECT_EQ(h.numDims, c.dims.size());
}

// With two planes, 0x804 treats each plane as an image: 5 * 2 = 10 images of one channel, while
// three planes stay together as channels. 0x805 multiplies its two counts, 4 * 5 = 20. The lambda
// turns row names into test names, which GoogleTest limits to letters, digits and underscores and
// which must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SignatureTable,
    ::testing::Values(
        SignatureCase{"grey_stack_0x803", 0x803, {5, 6, 7}, 5, 1, 6, 7, false},
        SignatureCase{"planes_1_0x804", 0x804, {5, 1, 6, 7}, 5, 1, 6, 7, true},
        SignatureCase{"planes_3_0x804", 0x804, {5, 3, 6, 7}, 5, 3, 6, 7, true},
        SignatureCase{
            "planes_2_shown_as_grey_images_0x804", 0x804, {5, 2, 6, 7}, 10, 1, 6, 7, true},
        SignatureCase{"nested_counts_0x805", 0x805, {4, 5, 3, 6, 7}, 20, 3, 6, 7, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdxHeader, LabelFileIsReportedThenRejectedAsUnknown) {
    const IdxHeader h = parse(idxBytes(0x801, {10000}, {1, 2, 3}));
    EXPECT_EQ(h.result.outcome, Outcome::Unreadable);
    // The report is complete although the header is refused: the signature is judged only after
    // the sizes have been read. The three data bytes against 10000 announced labels play no part
    // in it.
    EXPECT_EQ(h.report,
              (std::vector<std::string>{"Signature: 2049", "Dimmensions: 1", "Dim 0: 10000"}));
    EXPECT_EQ(h.result.message, "This is an uncknown signature: 801 !");
    EXPECT_TRUE(h.sizesRead());
}

// The label signatures' layout: the first size counts the labels; QMNIST's rows only with
// two sizes, the second 8; a 0x801 cut inside its size is still a label file, of no labels.
TEST(IdxHeader, LabelSignaturesLayOutTheirLabels) {
    struct Case {
        const char* name;
        Bytes bytes;
        // Empty when the header must not be taken for a label file.
        std::optional<LabelLayout> expected;
    };
    // A row of 0xC02 holds 8 values of 4 bytes, hence 32 bytes a label. Cut inside its sizes,
    // 0xC02 has no layout, since the second size can't be checked to be 8, whereas a cut 0x801
    // still has one with a count of 0.
    const Case cases[] = {
        {"0x801", idxBytes(0x801, {10000}, {}), LabelLayout{10000, 1, false}},
        {"0x801 cut in its size", Bytes{0, 0, 8, 1, 0, 0}, LabelLayout{0, 1, false}},
        {"0xC02 of 8 columns", idxBytes(0xC02, {5, 8}, {}, false), LabelLayout{5, 32, true}},
        {"0xC02 of 7 columns", idxBytes(0xC02, {5, 7}, {}), std::nullopt},
        {"0xC02 cut in its sizes", Bytes{0, 0, 0xC, 2, 0, 0, 0, 5}, std::nullopt},
        {"0x803", idxBytes(0x803, {1, 8, 8}, {}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LabelLayout> layout = parse(c.bytes).labelLayout();
        // Fatal, so that past this line both sides are present or both are empty. The next line
        // leaves the empty rows, and the dereferences after it are then valid.
        ASSERT_EQ(layout.has_value(), c.expected.has_value());
        if (!layout) continue;
        EXPECT_EQ(layout->count, c.expected->count);
        EXPECT_EQ(layout->labelBytes, c.expected->labelBytes);
        EXPECT_EQ(layout->extended, c.expected->extended);
    }
}

// A label header a writer makes is the one a label file starts with, in either byte order.
TEST(IdxHeader, LabelHeadersEncodeAsTheFileHoldsThem) {
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        EXPECT_EQ(IdxHeader::forLabels(300, big).bytes(), idxBytes(0x801, {300}, {}, big));
        // The third argument chooses the extended form, which adds the second size of 8 that
        // labelLayout asks for.
        EXPECT_EQ(IdxHeader::forLabels(300, big, true).bytes(), idxBytes(0xC02, {300, 8}, {}, big));
        EXPECT_EQ(parseIdxHeader(IdxHeader::forLabels(300, big, true).bytes()).labelLayout()->count,
                  300u);
    }
}

TEST(IdxHeader, UnknownSignatureIsShownInUpperCaseHex) {
    // The low byte is 3 and three sizes follow, so the header is complete and only its signature
    // can be the reason for the refusal.
    const IdxHeader h = parse(idxBytes(0xABC03, {1, 2, 3}, {}));
    EXPECT_EQ(h.result.message, "This is an uncknown signature: ABC03 !");
}

TEST(IdxHeader, SevenDimensionsStopBeforeAnySizeIsRead) {
    // All seven sizes are present, so the refusal comes from the number of dimensions and not from
    // a short file. The report ends with the complaint and has no "Dim" lines.
    const IdxHeader h = parse(idxBytes(0x807, {1, 2, 3, 4, 5, 6, 7}, {}));
    EXPECT_EQ(h.result.outcome, Outcome::Unreadable);
    EXPECT_TRUE(h.tooManyDimensions());
    EXPECT_EQ(h.report, (std::vector<std::string>{"Signature: 2055", "Dimmensions: 7",
                                                  "Too many (7) dimmensions!"}));
    EXPECT_FALSE(h.sizesRead());
}

TEST(IdxHeader, TwoHundredFiftyFiveDimensionsAreTooMany) {
    // 255 is the most the low byte can announce. No sizes follow, so the limit has to be checked
    // before a size is asked for.
    const IdxHeader h = parse(idxBytes(0x8FF, {}, {}));
    EXPECT_EQ(h.report.back(), "Too many (255) dimmensions!");
}

TEST(IdxHeader, TruncatedHeadersAreRefusedWithAReason) {
    const Bytes whole = idxBytes(0x803, {3, 4, 5}, {});
    // Tries 0 to 15 of the 16 bytes. The full length is left out because that header would be
    // accepted.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const IdxHeader h = parseIdxHeader(std::span(whole).first(length));
        EXPECT_EQ(h.result.outcome, Outcome::Unreadable);
        EXPECT_FALSE(h.result.message.empty());
        // The signature takes the first 4 bytes, so it is known from length 4 on. The sizes never
        // are: even 15 bytes hold only two whole sizes and three bytes of the last.
        EXPECT_EQ(h.signatureRead(), length >= 4);
        EXPECT_FALSE(h.sizesRead());
    }
}

TEST(IdxHeader, ZeroAndOverflowingSizesAreRefused) {
    struct Case {
        const char* name;
        std::uint32_t signature;
        std::vector<std::uint32_t> dims;
        bool zeroSize;  // else a count or an image size past its 32-bit member
    };
    // 0x10000 * 0x10000 is 2^32, one more than 32 bits hold. The wrapping row is 0x1F * 2^24, 0x4F
    // * 2^24 and 0xF705 * 2^16, whose product is a multiple of 2^64: multiplied out in 64 bits it
    // comes to 0, so the overflow has to be noticed before the last multiplication is trusted. In
    // the 0x804 row the two planes count as images and double the count.
    const Case cases[] = {
        {"x size 0", 0x803, {3, 4, 0}, true},
        {"y size 0", 0x803, {3, 0, 4}, true},
        {"no planes", 0x805, {1, 1, 0, 4, 4}, true},
        {"image over 4 GiB", 0x803, {1, 0xFFFFFFFF, 0xFFFFFFFF}, false},
        {"count over 32 bits", 0x805, {0x10000, 0x10000, 1, 1, 1}, false},
        {"image size wrapping past 64 bits",
         0x805,
         {1, 1, 0x1F000000, 0x4F000000, 0xF7050000},
         false},
        {"0x804 count over 32 bits", 0x804, {0xFFFFFFFF, 2, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IdxHeader h = parse(idxBytes(c.signature, c.dims, {}));
        EXPECT_EQ(h.result.outcome, Outcome::Unreadable);
        EXPECT_TRUE(h.sizesRead());
        // The signature itself is one of the image layouts, so the sizes alone cause the refusal.
        EXPECT_TRUE(hasImageLayout(h.Signature));
        EXPECT_EQ(h.geometry.hasZeroSize(), c.zeroSize);
        // The message about a size of 0 appears for exactly the rows with a zero size; an overflow
        // must not be reported as one.
        EXPECT_EQ(h.result.message.starts_with("The images of this file have a size of 0"),
                  c.zeroSize);
    }
}

TEST(IdxHeader, ZeroImagesAndHugeTotalsAreAccepted) {
    // A count of 0 is an empty set and is accepted, unlike a row, column or plane size of 0.
    EXPECT_TRUE(parse(idxBytes(0x803, {0, 28, 28}, {})).result.ok());
    const IdxHeader big = parse(idxBytes(0x803, {0xFFFFFFFF, 0x100, 0x100}, {}));
    EXPECT_TRUE(big.result.ok());
    // An image is 0x100 * 0x100 = 0x10000 bytes. The total needs 48 bits, so the expected value is
    // multiplied as unsigned long long and totalBytes may not work in 32 bits.
    EXPECT_EQ(big.geometry.totalBytes(), 0xFFFFFFFFull * 0x10000);
}

// The header a writer makes decodes to what it was made from, in either byte order.
TEST(IdxHeader, WhatIsEncodedDecodesTheSame) {
    struct Case {
        const char* name;
        // Columns, rows, planes: the reverse of the file, where {28, 14, 1} is stored as rows 14,
        // columns 28.
        ImageShape shape;
        Bytes expected;  // big-endian words
    };
    // Five planes need 0x805 with a second count of 1, because 0x804 would read them back as five
    // separate images.
    const Case cases[] = {
        {"one plane is 0x803", {28, 14, 1}, idxBytes(0x803, {7, 14, 28}, {}, true)},
        {"three planes are 0x804", {4, 2, 3}, idxBytes(0x804, {7, 3, 2, 4}, {}, true)},
        {"five planes are 0x805", {4, 2, 5}, idxBytes(0x805, {7, 1, 5, 2, 4}, {}, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked against fixed bytes first, since a mistake shared by encoder and parser would
        // pass the round trip below.
        EXPECT_EQ(IdxHeader::forImages(7, c.shape, true).bytes(), c.expected);
        for (const bool big : {true, false}) {
            const IdxHeader made = IdxHeader::forImages(7, c.shape, big);
            const IdxHeader read = parseIdxHeader(made.bytes());
            EXPECT_TRUE(read.result.ok());
            EXPECT_EQ(read.SwapBytes, big);
            EXPECT_EQ(read.headerLength(), made.bytes().size());
            EXPECT_EQ(std::vector(read.sizes().begin(), read.sizes().end()),
                      std::vector(made.sizes().begin(), made.sizes().end()));
            EXPECT_EQ(read.geometry.NumImages, 7u);
            EXPECT_EQ(read.geometry.ImageSize, c.shape.imageBytes());
        }
    }
}

// A subset's header keeps the signature and shape of its set; the count is what changes.
TEST(IdxHeader, ASubsetHeaderCountsItsImagesInTheSetsLayout) {
    struct Case {
        const char* name;
        std::uint32_t signature;
        std::vector<std::uint32_t> dims;
        bool transposed;
        // The sizes the subset's header must hold, its count of 4 first.
        std::vector<std::uint32_t> expected;
    };
    // Where the set's count is a product, the subset puts it all in the first size and 1 in the
    // second. Keeping the 5 planes of the 0x804 row would announce 4 * 5 = 20 images. Transposing
    // swaps the last two sizes.
    const Case cases[] = {
        {"0x803", 0x803, {10, 2, 3}, false, {4, 2, 3}},
        {"0x803 transposed", 0x803, {10, 2, 3}, true, {4, 3, 2}},
        {"0x804 of three planes", 0x804, {10, 3, 2, 3}, false, {4, 3, 2, 3}},
        {"0x804 whose planes are images", 0x804, {10, 5, 2, 3}, false, {4, 1, 2, 3}},
        {"0x805's second count", 0x805, {10, 6, 1, 2, 3}, true, {4, 1, 1, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IdxHeader set = parseIdxHeader(idxBytes(c.signature, c.dims, {}, false));
        const IdxHeader subset = set.withCount(4, c.transposed);
        EXPECT_EQ(subset.bytes(), idxBytes(c.signature, c.expected, {}, false));
        EXPECT_EQ(subset.geometry.NumImages, 4u);
        // Holds for transposed rows as well, since swapping rows and columns leaves their product
        // unchanged.
        EXPECT_EQ(subset.geometry.ImageSize, set.geometry.ImageSize);
    }
}

// Reading stops where the header ends, so what follows is the first image; a header of
// too many dimensions stops after its magic word. Each way of stopping has its message.
TEST(IdxHeader, ReadingStopsAtTheHeadersEnd) {
    struct Case {
        const char* name;
        Bytes file;
        // Bytes the reader may take from the file before it stops.
        std::size_t consumed;
        bool sizesRead;
        std::string message;  // empty for an accepted header
    };
    // Three sizes end at 4 + 3 * 4 = 16 and five at 24. The cut header gives 10 bytes: the magic
    // word, one whole size and two bytes of the next, which its message doesn't count as a size.
    const Case cases[] = {
        {"0x803 and its data", idxBytes(0x803, {1, 1, 2}, {7, 8}), 16, true, ""},
        {"0x805 and its data", idxBytes(0x805, {1, 1, 1, 1, 1}, {9}), 24, true, ""},
        {"seven dimensions", idxBytes(0x807, {1, 1, 1, 1, 1, 1, 1}, {}), 4, false,
         "Too many (7) dimmensions!"},
        {"cut inside the sizes", Bytes{0, 0, 8, 3, 0, 0, 0, 1, 0, 0}, 10, false,
         "The file ends inside its header: it announces 3 dimensions but holds 1 sizes."},
        {"shorter than its magic word", Bytes{0, 0}, 2, false,
         "The file ends inside its header: it is too short to be an IDX file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t at = 0;
        // Plays the file: it fills as much of the span as it can and returns the number of bytes
        // copied. A number below the span's size tells the reader that the file has ended.
        const IdxHeader h = readIdxHeader([&](std::span<std::uint8_t> bytes) {
            const std::size_t n = std::min(bytes.size(), c.file.size() - at);
            std::copy_n(c.file.begin() + static_cast<std::ptrdiff_t>(at), n, bytes.begin());
            at += n;
            return n;
        });
        // Taking one byte more would lose the start of the first image for whoever reads on from
        // here.
        EXPECT_EQ(at, c.consumed);
        EXPECT_EQ(h.result.ok(), c.message.empty());
        EXPECT_EQ(h.result.message, c.message);
        EXPECT_EQ(h.sizesRead(), c.sizesRead);
        EXPECT_EQ(h.bytesSeen, c.consumed);
    }
}

// The data type in the magic word's second byte: what one value takes, and whether a
// content is an IDX file at all.
TEST(IdxHeader, TheDataTypeTable) {
    // A width of 0 marks a type byte that is not in the table, and looksLikeIdx must then say no.
    const std::pair<std::uint32_t, std::uint32_t> types[] = {
        {0x0801, 1}, {0x0903, 1}, {0x0A03, 0}, {0x0B03, 2},
        {0x0C02, 4}, {0x0D03, 4}, {0x0E03, 8}, {0x0F03, 0},
    };
    for (const auto& [signature, bytes] : types) {
        SCOPED_TRACE(signature);
        EXPECT_EQ(valueBytes(signature), bytes);
        EXPECT_EQ(looksLikeIdx(idxBytes(signature, {1, 1, 1}, {}, true)), bytes > 0);
    }
    // The type byte is a known one here; the content is refused for announcing no dimensions.
    EXPECT_FALSE(looksLikeIdx(idxBytes(0x800, {}, {}, true)));  // no dimension
    EXPECT_FALSE(looksLikeIdx(Bytes{0x1F, 0x8B, 0x08, 0x00}));  // a gzip stream
}
