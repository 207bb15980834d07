// A set written as a NumPy array: the header numpy.load reads, then the chosen images.
#include "export/Export.h"

#include "support/Fixtures.h"

#include <zip.h>

#include "support/TenImages.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

TEST(Npy, HeaderAndBytesReadBack) {
    TenImages set("npy_export");
    ExportJob job{.images = set.images,
                  .out = (set.dir / "set.npy").string(),
                  .labels = set.labels,
                  .selection = {.classes = std::bitset<256>().set(2)}};
    ASSERT_EQ(exportNpy(job).outcome, Outcome::Done);
    const Bytes file = readFile(job.out);
    // The magic, version and length bytes are read by index below, so a shorter file must stop the
    // test.
    ASSERT_GE(file.size(), 10u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0}));
    // The header length is a 16-bit little-endian number in bytes 8 and 9. The text it measures
    // starts at byte 10, which is why 10 is added before checking that the data begins on a
    // multiple of 64.
    const std::size_t length = file[8] | (file[9] << 8);
    EXPECT_EQ((10 + length) % 64, 0u);
    const std::string dict(file.begin() + 10,
                           file.begin() + 10 + static_cast<std::ptrdiff_t>(length));
    // The dictionary is compared only up to its closing brace, because padding may follow it
    // before the final newline.
    EXPECT_EQ(dict.substr(0, dict.find('}') + 1),
              "{'descr': '|u1', 'fortran_order': False, 'shape': (3, 2, 3), }");
    EXPECT_EQ(dict.back(), '\n');
    Bytes data;
    // Images 2, 5 and 8 are those of class 2, and each is 2 x 3, so each adds six bytes of its own
    // number.
    for (const std::uint8_t i : {2, 5, 8}) data.insert(data.end(), 6, i);
    EXPECT_EQ(Bytes(file.begin() + 10 + static_cast<std::ptrdiff_t>(length), file.end()), data);
    // The shape starts at 51: 10 bytes before the text, 17 for the descr entry and 24 for the
    // fortran_order entry.
    EXPECT_EQ(npyHeader({4, 3, 28, 28}).find("'shape': (4, 3, 28, 28), }"), 51u);
    // A shape of one dimension keeps its trailing comma, without which Python would read a number
    // in brackets, not a tuple.
    EXPECT_NE(npyHeader({7}).find("'shape': (7,), }"), std::string::npos);
}

TEST(Npy, LabelsGoBesideTheImagesInStep) {
    TenImages set("npy_labels");
    ExportJob job{.images = set.images,
                  .out = (set.dir / "shoes.npy").string(),
                  .labels = set.labels,
                  .selection = {.range = ImageRange{4, 9}}};
    const Result<void> r = exportNpy(job);
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_EQ(npyLabelsName(job.out), (set.dir / "shoes-labels.npy").string());
    EXPECT_EQ(npyLabelsName("plain"), "plain-labels.npy");
    // The range 4 to 9 leaves out its end, so five images are chosen, and their labels are 1, 2,
    // 0, 1, 2.
    const std::string header = npyHeader({5});
    Bytes expected(header.begin(), header.end());
    for (const std::uint8_t i : {4, 5, 6, 7, 8}) expected.push_back(i % 3);
    EXPECT_EQ(readFile(set.dir / "shoes-labels.npy"), expected);
    EXPECT_NE(header.find("'shape': (5,), }"), std::string::npos);

    // The labels file is an output like the images: never one of the inputs.
    job.out = (set.dir / "set.npy").string();
    // With set.npy as the output, the labels would go to set-labels.npy, which is now also the
    // labels input. Force is on, so the refusal cannot come merely from a file already being
    // there.
    job.labels = writeFile(set.dir / "set-labels.npy", readFile(set.labels));
    job.force = true;
    EXPECT_EQ(exportNpy(job).outcome, Outcome::Usage);
}

TEST(Npz, AnArchiveOfImagesLabelsAndNamesThatReadsBack) {
    TenImages set("npz_export");
    ExportJob job{.images = set.images,
                  .out = (set.dir / "set.npz").string(),
                  .labels = set.labels,
                  .selection = {.range = ImageRange{4, 9}}};
    job.names = writeText(set.dir / "names.txt", "cat\n\ngnu\n");
    const Result<void> r = exportNpz(job);
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    int error = 0;
    zip_t* archive = zip_open(job.out.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << error;
    // Reads one entry whole. An absent entry comes back as "missing", so the comparison fails with
    // a readable value instead of opening a null file.
    const auto entry = [archive](const char* name) {
        zip_stat_t stat;
        if (zip_stat(archive, name, 0, &stat) != 0) return std::string("missing");
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE) << name;  // numpy.savez stores its arrays
        zip_file_t* file = zip_fopen(archive, name, 0);
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        return bytes;
    };
    std::string images = npyHeader({5, 2, 3}), labels = npyHeader({5});
    for (const char i : {4, 5, 6, 7, 8}) {
        images.append(6, i);
        labels += static_cast<char>(i % 3);
    }
    EXPECT_EQ(entry("images.npy"), images);
    EXPECT_EQ(entry("labels.npy"), labels);
    // An unnamed class is its number, as its folder is.
    EXPECT_EQ(entry("names.npy"), npyStrings({"cat", "1", "gnu"}));
    // The count shows that nothing besides the three arrays was added.
    EXPECT_EQ(zip_get_num_entries(archive, 0), 3);
    zip_close(archive);
}

// names[labels] must name every image of the archive: one entry a label however few lines the
// names file has.
TEST(Npz, NamesHoldAnEntryForEveryLabel) {
    TenImages set("npz_names");  // labels 0 to 2
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    };
    // The array is as long as the larger of the label count and the line count. One line for three
    // labels is filled up with the numbers 1 and 2; four lines keep "d", though no image has label
    // 3.
    const Case cases[] = {
        {"fewer lines than labels", "cat\n", {"cat", "1", "2"}},
        {"the named class last", "\n\ngnu\n", {"0", "1", "gnu"}},
        {"more lines than labels", "a\nb\nc\nd\n", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same set.npz, so the later ones need force to replace the archive
        // of the one before.
        ExportJob job{.images = set.images,
                      .out = (set.dir / "set.npz").string(),
                      .labels = set.labels,
                      .force = true};
        job.names = writeText(set.dir / "names.txt", c.text);
        const Result<void> r = exportNpz(job);
        ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
        int error = 0;
        zip_t* archive = zip_open(job.out.c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr) << error;
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(archive, "names.npy", 0, &stat), 0);
        zip_file_t* file = zip_fopen(archive, "names.npy", 0);
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        zip_close(archive);
        // Only the list of names is at stake here; the bytes npyStrings makes of such a list are
        // checked in the test below.
        EXPECT_EQ(bytes, npyStrings(c.names));
    }
}

TEST(Npy, NamesAreStringsOfFixedLengthInUtf32) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        const char* descr;
        std::u32string points;  // every string padded to the longest, one after another
    };
    // The width is the longest name in code points, not bytes, and at least 1. "Bag" gets 8 zeros
    // to match the 11 of "T-shirt/top", while the nine UTF-8 bytes of the fourth case count as 3.
    // Literals holding zeros are given an explicit length, since the string would otherwise end at
    // the first one.
    const Case cases[] = {
        {"ASCII, the shorter padded",
         {"Bag", "T-shirt/top"},
         "<U11",
         std::u32string(U"Bag") + std::u32string(8, U'\0') + U"T-shirt/top"},
        {"an unnamed class, and none longer", {"", ""}, "<U1", std::u32string(2, U'\0')},
        {"no classes", {}, "<U1", U""},
        {"two, three and four bytes in UTF-8",
         {"\xc3\xa4\xe2\x82\xac\xf0\x9f\x90\x88"},
         "<U3",
         U"\u00e4\u20ac\U0001F408"},
        {"bytes that are not UTF-8, each U+FFFD",
         {"caf\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82"},
         "<U4",
         std::u32string(U"caf\uFFFD") + std::u32string(U"\uFFFD\uFFFD\0\0", 4) +
             std::u32string(U"\uFFFD\uFFFD\uFFFD\0", 4) + std::u32string(U"\uFFFD\uFFFD\0\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = npyStrings(c.names);
        const std::string header = npyHeader({c.names.size()}, c.descr);
        // This must stop the test on failure: the substr below throws if the file is shorter than
        // the header.
        ASSERT_EQ(file.substr(0, header.size()), header);
        EXPECT_NE(header.find("{'descr': '" + std::string(c.descr) + "', 'fortran_order': False"),
                  std::string::npos);
        std::string data;
        // Each code point is written as four bytes, lowest first, so U+20AC becomes AC 20 00 00.
        for (const char32_t point : c.points)
            for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>(point >> shift);
        EXPECT_EQ(file.substr(header.size()), data);
    }
}
