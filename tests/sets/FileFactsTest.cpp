// What inspection tells of sound and hostile files, plain and compressed.
#include "sets/FileFacts.h"

#include "support/Compress.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Throws when inspection fails, so the test stops with the reader's own message and the result is
// not dereferenced without a value. Tests that expect a failure call inspectFile directly instead.
FileFacts inspect(const std::string& path) {
    Result<FileFacts> facts = inspectFile(path);
    if (!facts.ok()) throw std::runtime_error(facts.error().message);
    return std::move(*facts);
}

// Three images of 2 x 4 bytes: a 16-byte header (the magic word and three 4-byte sizes) and 24
// bytes of data, 40 bytes in all. The cases below cut or extend it, and their expected counts
// follow from these sizes.
const Bytes kSet = idxBytes(0x803, {3, 2, 4}, patternData(3, 8));

// drop must not exceed the size, or the end would lie before the beginning. The cast is there
// because iterators move by a signed difference.
Bytes cut(const Bytes& bytes, std::size_t drop) {
    return Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(drop));
}

}  // namespace

TEST(FileFacts, ProblemsAreSaidInWords) {
    const auto dir = freshDir("inspect_problems");
    Bytes longer = kSet;
    longer.push_back(7);
    const std::string npyText =
        "\x93NUMPY\x01\x00v\x00{'descr': '|u1', 'fortran_order': False, "
        "'shape': (3, 4, 4), }";
    const Bytes npy(npyText.begin(), npyText.end());
    // The tail shared by the messages for files of another format; each such case puts in front of
    // it what the file was recognised as.
    const std::string notIdx =
        "not an IDX file: tesselo-cli reads IDX sets (images 0x803, 0x804 or 0x805, labels "
        "0x801) plain or compressed; import makes one from a folder of pictures";
    // problems is the whole list expected, in order: a sound file has an empty one, and an extra
    // or reordered message fails the case.
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> problems;
    };
    // The numbers follow from the bytes. short.idx keeps 23 of 24 data bytes, so two images of 8
    // are whole: 1 byte and 1 image are missing. cut-header.idx has 5 bytes after the magic word,
    // room for one 4-byte size. huge-image.idx announces 0x10000 x 0x10000 = 4294967296 bytes and
    // gets two messages, the viewer's first. seven-columns.idx holds 7 values of 4 bytes, 28 in
    // all, so only its shape is at fault. p.idx reads as 0x5089 in little-endian order, and its
    // low byte 0x89 gives the 137 dimensions.
    const Case cases[] = {
        {"sound.idx", kSet, {}},
        {"short.idx",
         cut(kSet, 1),
         {"the data is shorter than announced: 1 bytes and 1 whole images are missing"}},
        {"long.idx", longer, {"1 trailing bytes follow the announced data"}},
        {"packed.idx",
         gzipBytes(kSet),
         {"the content is gzip-compressed but the name does not end in .gz"}},
        {"plain.gz", kSet, {"the name ends in .gz but the content is not compressed"}},
        {"cut-header.idx",
         Bytes(kSet.begin(), kSet.begin() + 9),
         {"the file ends inside its header: it declares 3 dimensions but holds 1 sizes"}},
        {"tiny.idx",
         Bytes{0, 0},
         {"the file ends inside its header: it holds 2 bytes, too few "
          "for the 4-byte magic word"}},
        {"zero.idx", idxBytes(0x803, {3, 0, 4}, {}), {"dimension 1 has a size of 0"}},
        {"overflow.idx",
         idxBytes(0x805, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 2, 1}, {}),
         {"the sizes multiply past 64 bits: the data cannot exist"}},
        {"huge-image.idx",
         idxBytes(0x803, {1, 0x10000, 0x10000}, {}),
         {"the viewer refuses these sizes: The images of this file are larger than 4 GiB each.",
          "the data is shorter than announced: 4294967296 bytes are missing"}},
        {"float.idx",
         idxBytes(0xD03, {1, 1, 1}, {0, 0, 0, 0}),  // one float: data sound
         {"unknown signature 0xD03 (3331): not 0x801, 0x803, 0x804 or 0x805"}},
        {"seven-columns.idx",
         idxBytes(0xC02, {1, 7}, Bytes(28, 0)),
         {"QMNIST's extended labels (0xC02) are rows of 8 columns, 2 dimensions; this file has "
          "2 dimensions, rows of 7 columns"}},
        {"eight.idx",
         idxBytes(0x808, {}, {}),
         {"the magic word 0x808 declares 8 dimensions; at most 6 are read"}},
        // Files of other formats are named by what they are, plain or compressed.
        {"a.npy", npy, {"it is a NumPy .npy file, " + notIdx}},
        {"a.npy.gz", gzipBytes(npy), {"it is a NumPy .npy file, " + notIdx}},
        {"a.npz",
         Bytes{'P', 'K', 3, 4, 20, 0, 0, 0},
         {"it is a ZIP archive (NumPy's .npz files are ZIP archives), " + notIdx}},
        {"a.png", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, {"it is a PNG picture, " + notIdx}},
        // Only the whole signature: a first byte alike is still read as a header.
        {"p.idx",
         Bytes{0x89, 'P', 0, 0},
         {"the magic word 0x5089 declares 137 dimensions; at most 6 are read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name becomes the file's name because the ending is part of the input:
        // packed.idx and plain.gz are reported for a name that disagrees with the content.
        EXPECT_EQ(inspect(writeFile(dir / c.name, c.bytes)).problems, c.problems);
    }
}

TEST(FileFacts, FactsOfASetInEitherByteOrderAndCompression) {
    const auto dir = freshDir("inspect_facts");
    // The last argument has the header written in little-endian order. Two images of 3 x 2 x 2
    // make 12 bytes each and 24 of data, and the same facts must come out of the three ways of
    // storing them.
    const Bytes little = idxBytes(0x804, {2, 3, 2, 2}, patternData(2, 12), false);
    const std::pair<std::string, Bytes> files[] = {
        {"set.idx", little}, {"set.idx.gz", gzipBytes(little)}, {"set.idx.xz", xzBytes(little)}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = writeFile(dir / name, bytes);
        const FileFacts f = inspect(path);
        // A file a command opened to look at first is inspected from that same source.
        const Result<FileFacts> handed = inspectSource(openSource(path), path);
        // An assertion rather than an expectation, since the lines after it dereference the
        // result.
        ASSERT_TRUE(handed.ok());
        EXPECT_EQ(handed->header.bytes(), f.header.bytes());
        EXPECT_EQ(handed->compression, f.compression);
        EXPECT_EQ(handed->dataBytes, f.dataBytes);
        EXPECT_EQ(handed->problems, f.problems);
        EXPECT_FALSE(f.swapBytes());
        EXPECT_EQ(f.signature(), 0x804u);
        EXPECT_EQ(std::vector<std::uint32_t>(f.dimensions().begin(), f.dimensions().end()),
                  (std::vector<std::uint32_t>{2, 3, 2, 2}));
        // The magic word and four sizes, 4 bytes each: 4 + 4 * 4 = 20.
        EXPECT_EQ(f.headerBytes(), 20u);
        // Counted after decompression: the gzip and xz files must give the same 24 as the plain
        // one, whatever their size on disk.
        EXPECT_EQ(f.dataBytes, 24u);
        EXPECT_EQ(f.expectedDataBytes, 24u);
        EXPECT_EQ(f.wholeItems, 2u);
        EXPECT_EQ(f.itemBytes, 12u);
        EXPECT_EQ(f.viewerStreams, false);
        EXPECT_TRUE(f.problems.empty());
    }
}

// A reader that goes on from the inspection gets its source standing at the first image, and
// its header parsed: the file is opened and its header read once. A file whose data the
// inspection read (a label file) has nothing to hand on.
TEST(FileFacts, TheSourceIsHandedOnAtTheFirstImage) {
    const auto dir = freshDir("inspect_hand_on");
    const Bytes set = idxBytes(0x804, {2, 3, 2, 2}, patternData(2, 12), false);
    const std::pair<std::string, Bytes> files[] = {
        {"set.idx", set}, {"set.idx.gz", gzipBytes(set)}, {"set.idx.xz", xzBytes(set)}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Starts out null and is filled through the pointer in the options, so it has to outlive
        // the call. The facts come back separately, in the result.
        std::unique_ptr<ByteSource> source;
        const Result<FileFacts> f = inspectFile(
            writeFile(dir / name, bytes), {.measureCompressedData = false, .source = &source});
        ASSERT_TRUE(f.ok()) << f.status().message;
        EXPECT_TRUE(f->header.result.ok());
        EXPECT_EQ(f->header.geometry.NumImages, 2u);
        EXPECT_EQ(f->header.geometry.ImageSize, 12u);
        ASSERT_TRUE(source);
        Bytes images(24);
        // Reads on without seeking: had the inspection left the source inside the 20-byte header,
        // or consumed some data, the bytes would be shifted and the comparison with the pattern
        // would fail.
        EXPECT_EQ(readFully(*source, images), 24u);
        EXPECT_EQ(images, patternData(2, 12));
    }
    // A new, null pointer, so that finding it still null after a successful inspection shows that
    // no source was handed on.
    std::unique_ptr<ByteSource> source;
    const Result<void> r = inspectFile(writeFile(dir / "labels", idxBytes(0x801, {2}, {1, 2})),
                                       {.measureCompressedData = false, .source = &source})
                               .status();
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_FALSE(source);
}

TEST(FileFacts, LabelFilesCountTheirClasses) {
    const auto dir = freshDir("inspect_labels");
    // Six labels are announced and seven bytes stored. The extra byte is a 9, itself a possible
    // class, so counting to the end of the data instead of to the announced size would show up as
    // a count of 1 for class 9.
    const Bytes labels = idxBytes(0x801, {6}, {3, 1, 3, 0, 3, 1, 9 /* trailing */});
    const FileFacts f = inspect(writeFile(dir / "labels.gz", gzipBytes(labels)));
    ASSERT_TRUE(f.classCounts);
    EXPECT_EQ((*f.classCounts)[3], 3u);
    EXPECT_EQ((*f.classCounts)[1], 2u);
    EXPECT_EQ((*f.classCounts)[0], 1u);
    EXPECT_EQ((*f.classCounts)[9], 0u);  // a trailing byte is no label
    EXPECT_EQ(f.wholeItems, 6u);
    EXPECT_EQ(f.problems, std::vector<std::string>{"1 trailing bytes follow the announced data"});
}

TEST(FileFacts, APlainSetIsMeasuredNotRead) {
    // 5 GiB of announced data as a hole in the file: only the header is read.
    const auto dir = freshDir("inspect_sparse");
    const auto path = dir / "big.idx";
    // The header alone is written first, because resize_file needs a file that exists; the resize
    // then adds the announced data as zeros.
    writeFile(path, idxBytes(0x803, {6848000, 28, 28}, {}));
    // 16 bytes of header and 28 * 28 = 784 bytes an image: 5,368,832,000 bytes of data. The ull
    // suffix keeps the product in 64 bits; it does not fit in 32.
    std::filesystem::resize_file(path, 16 + 6848000ull * 784);
    const FileFacts f = inspect(path.string());
    EXPECT_EQ(f.dataBytes, 6848000ull * 784);
    EXPECT_EQ(f.wholeItems, 6848000u);
    EXPECT_EQ(f.viewerStreams, true);
    EXPECT_TRUE(f.problems.empty());
}

TEST(FileFacts, DamagedOrMissingFilesAreUnreadableWithTheReason) {
    const auto dir = freshDir("inspect_damaged");
    Bytes gz = gzipBytes(kSet);
    // A gzip file ends in 8 bytes, the CRC-32 and then the length, so the sixth byte from the end
    // belongs to the CRC. The compressed data stays intact and only the final check can fail,
    // which gives the message below. XOR with 0xFF changes the byte whatever its value.
    gz[gz.size() - 6] ^= 0xFF;
    const std::string bad = writeFile(dir / "bad.gz", gz);
    const Result<void> damaged = inspectFile(bad).status();
    EXPECT_EQ(damaged.outcome, Outcome::Unreadable);
    EXPECT_EQ(damaged.message,
              "cannot read \"" + bad + "\": the gzip stream is damaged (incorrect data check)");
    const std::string absent = (dir / "absent.idx").string();
    const Result<void> missing = inspectFile(absent).status();
    EXPECT_EQ(missing.outcome, Outcome::Unreadable);
    EXPECT_EQ(missing.message, "cannot read \"" + absent + "\": No such file or directory");
}
