// The two readers of an export's manifest, import's and the check that --force may replace a
// folder, split its rows by one rule: only the commas before the file end cells.
#include "files/ExportFolder.h"
#include "import/Manifest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tesselo;
namespace fs = std::filesystem;

// Each text goes through both readers, which must agree on the file; only parseManifest also gives
// the label and the name.
TEST(Manifest, BothReadersTakeTheFileWithItsCommas) {
    struct Case {
        const char* name;
        std::string text;
        fs::path file;  // relative to the folder
        std::optional<std::uint8_t> label;
        std::optional<std::string> className;
    };
    // The header sets how many commas end cells: two without a name column, three with one. So in
    // "1,1,,/1.png" the file is ",/1.png", and in "0,0,a_b,a,b/0.png" it is "a,b/0.png". A doubled
    // quote inside a quoted cell stands for one quote.
    const Case cases[] = {
        {"no label", "index,label,file\n2,,2.png\n", "2.png", std::nullopt, std::nullopt},
        {"a class folder", "index,label,file\n0,3,3/0.png\n", "3/0.png", 3, std::nullopt},
        {"a class folder that is a comma", "index,label,file\n1,1,,/1.png\n", ",/1.png", 1,
         std::nullopt},
        {"a name column and a folder with commas", "index,label,name,file\n0,0,a_b,a,b/0.png\n",
         "a,b/0.png", 0, "a_b"},
        {"a name and a folder with commas, quoted",
         "index,label,name,file\n0,0,\"x,y\",\"x,y/0.png\"\n", "x,y/0.png", 0, "x,y"},
        {"a name with quotes and an empty one",
         "index,label,name,file\n0,2,\"\"\"q\"\"\",_q_/0.png\n", "_q_/0.png", 2, "\"q\""},
        {"a quoted folder after an empty name", "index,label,name,file\n4,1,,\" b/4.png\"\n",
         " b/4.png", 1, ""},
    };
    const fs::path dir = "/tmp/tesselo-manifest-folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exported = exportedFiles(c.text);
        ASSERT_TRUE(exported);
        EXPECT_EQ(*exported, std::vector<fs::path>{c.file});
        const Result<std::vector<ManifestEntry>> read = parseManifest(c.text, dir);
        ASSERT_TRUE(read.ok()) << read.status().message;
        const std::vector<ManifestEntry>& entries = *read;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].path, (dir / c.file).string());
        EXPECT_EQ(entries[0].label, c.label);
        // A manifest without a name column gives no name at all, while an empty cell in that
        // column gives an empty string.
        EXPECT_EQ(entries[0].name, c.className);
    }
}

// In order, the rows have a cell too few for the four columns, a quote never closed, text after a
// closing quote, a comma after a quoted file, and a quoted file left open.
TEST(Manifest, ARowThatIsNotCellsOfTheColumnsIsRefusedByBoth) {
    for (const char* row : {"0,0,0.png", "0,0,\"x,y,x/0.png", "0,0,\"x\"y,x/0.png",
                            "0,0,x,\"x/0.png\",", "0,0,x,\"x/0.png"}) {
        SCOPED_TRACE(row);
        const std::string text = "index,label,name,file\n" + std::string(row) + "\n";
        EXPECT_FALSE(exportedFiles(text));
        const Result<void> read = parseManifest(text, "/tmp/tesselo-manifest-folder").status();
        EXPECT_EQ(read.outcome, Outcome::Problems);
        EXPECT_EQ(read.message, "manifest line 2: expected index,label,file");
    }
}
