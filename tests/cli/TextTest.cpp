// What the tool writes as text and reads back: CSVs that its own readers take as they are,
// a class given as a word read one way by every command, and JSON that is UTF-8.
#include "basics/Text.h"
#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

#include <span>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Four images, 0 = 1 and 2 = 3, labelled 0 to 3.
const Bytes kCopies = [] {
    Bytes data = patternData(4, 8);
    // Each image is 2 x 4, so 8 bytes: image 0 lies at bytes 0 to 7 and is copied over image 1 at
    // 8 to 15. The next line does the same from 16 to 24, for images 2 and 3.
    std::copy(data.begin(), data.begin() + 8, data.begin() + 8);
    std::copy(data.begin() + 16, data.begin() + 24, data.begin() + 24);
    return idxBytes(0x803, {4, 2, 4}, data);
}();
// The labels all differ, even within a pair of copies, so each row and each class below can be
// told from the others.
const Bytes kLabels = idxBytes(0x801, {4}, {0, 1, 2, 3});

// Names that a CSV split at every comma, a quote taken for a field's, or trimmed spaces
// would change.
const std::string kOddNames = "x,y\n\"quoted\n  padded \nplain\n";

// One run of the tool: its exit code must equal `exit`, and its output must contain `says`
// somewhere.
struct Step {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::string says;
};

// Runs the steps in the order given, since a later one may read what an earlier one wrote. A
// failed check does not stop the run, so one broken step can make those that depend on it fail
// too; the trace gives the name of each.
void expectSteps(std::span<const Step> steps) {
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const Ran run = cli(s.args);
        EXPECT_EQ(run.exit, s.exit) << run.out;
        EXPECT_NE(run.out.find(s.says), std::string::npos) << run.out;
    }
}

}  // namespace

TEST(Text, EveryCsvTheToolWritesReadsBackThroughItsOwnReaders) {
    const auto dir = freshDir("text_csv");
    const std::string set = writeFile(dir / "set.idx", kCopies);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    const std::string names = writeText(dir / "names.txt", kOddNames);
    const std::string pictures = (dir / "pictures").string();
    const std::string pairs = (dir / "pairs.csv").string();
    const std::string values = (dir / "values.csv").string();
    // The order matters: import and the second export need the folder the first export made,
    // subset needs pairs.csv, and labels needs values.csv. dups exits with 1 here because it found
    // pairs.
    const Step steps[] = {
        {"export",
         {"export", set, "--labels", labels, "--names", names, "--png-dir", pictures},
         0,
         "4 pictures"},
        {"import reads the quoted names back",
         {"import", pictures, "-o", (dir / "back.idx").string(), "--labels-out",
          (dir / "back-labels.idx").string(), "--names-out", (dir / "back-names.txt").string()},
         0,
         "4 pictures"},
        {"the folder is an earlier export",
         {"export", set, "--labels", labels, "--names", names, "--png-dir", pictures, "--force"},
         0,
         "4 pictures"},
        {"dups", {"dups", set, "--labels", labels, "--names", names, "--csv", pairs}, 1, "2 pairs"},
        {"subset drops the pairs' b",
         {"subset", set, "-o", (dir / "kept.idx").string(), "--drop", pairs, "--column", "b"},
         0,
         "2 images"},
        {"dups' values", {"dups", set, "--values-out", values}, 1, "2 pairs"},
        {"labels takes them", {"labels", set, labels, "--values", values}, 0, "set.txt"},
    };
    expectSteps(steps);
    // A field with a comma, a quote or outer spaces is quoted, and a quote inside it is doubled:
    // the name "quoted, with its one leading quote, is written as three quotes, the word and a
    // closing quote. In the folder's name that quote becomes an underscore, so only the name
    // column can give the name back.
    EXPECT_EQ(readText(dir / "pictures" / "manifest.csv"),
              "index,label,name,file\n"
              "0,0,\"x,y\",\"x,y/0.png\"\n"
              "1,1,\"\"\"quoted\",_quoted/1.png\n"
              "2,2,\"  padded \",\"  padded /2.png\"\n"
              "3,3,plain,plain/3.png\n");
    // Compared byte for byte, so import must keep the order of the images as well as their pixels,
    // labels and names.
    EXPECT_EQ(readFile(dir / "back.idx"), kCopies);
    EXPECT_EQ(readFile(dir / "back-labels.idx"), kLabels);
    EXPECT_EQ(readText(dir / "back-names.txt"), kOddNames);
    // Column b holds 1 and 3, which is why the subset step above keeps two images, 0 and 2.
    EXPECT_EQ(readText(pairs),
              "a,b,rms,label_a,label_b,name_a,name_b\n"
              "0,1,0.000,0,1,\"x,y\",\"\"\"quoted\"\n"
              "2,3,0.000,2,3,\"  padded \",plain\n");
}

TEST(Text, ANameThatWouldBreakACsvIsRefusedBeforeAnythingIsWritten) {
    const auto dir = freshDir("text_control");
    const std::string set = writeFile(dir / "set.idx", kCopies);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    // The length 8 is needed: built from the literal alone, the string would end at its zero byte
    // and hold just "nul", a name with nothing to refuse.
    for (const std::string& name : {std::string("nul\0byte", 8), std::string("tab\tbed")}) {
        SCOPED_TRACE(name);
        const std::string names = writeText(dir / "names.txt", "plain\n" + name + "\n");
        const Step steps[] = {
            {"export",
             {"export", set, "--labels", labels, "--names", names, "--png-dir",
              (dir / "pictures").string()},
             1,
             "line 2: the name holds the control byte"},
            {"dups",
             {"dups", set, "--labels", labels, "--names", names, "--csv",
              (dir / "pairs.csv").string()},
             3,  // a finder's 1 says only that it found something
             "line 2: the name holds the control byte"},
        };
        expectSteps(steps);
        // Both names share one folder, so these checks also show that the first round left nothing
        // behind for the second.
        EXPECT_FALSE(std::filesystem::exists(dir / "pictures"));
        EXPECT_FALSE(std::filesystem::exists(dir / "pairs.csv"));
    }
}

// subset --class and relabel --set read a class given as a word by one rule.
TEST(Text, ANumberIsALabelNumberInEveryCommand) {
    const auto dir = freshDir("text_numbers");
    const std::string set = writeFile(dir / "set.idx", kCopies);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    // Line n names class n - 1, so the word "3" is the name of class 2 as well as the number of
    // label 3. "0" is no class's name and can only be a number.
    const std::string counted = writeText(dir / "counted.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    const std::string slashed = writeText(dir / "slashed.txt", "a/b\na_b\n");
    // The file starts with a byte-order mark, which must not become part of the first name, or
    // "zero" would match no class.
    const std::string marked = writeText(dir / "marked.txt", "\xEF\xBB\xBFzero\none\n");
    // Every subset step writes the same o.idx, hence --force.
    const auto subset = [&](const std::string& names, const std::string& classes) {
        return std::vector<std::string>{"subset",   set,     "-o",      (dir / "o.idx").string(),
                                        "--labels", labels,  "--names", names,
                                        "--class",  classes, "--force"};
    };
    // Writes its CSV when the list of steps is built, before any step runs. The file is named
    // after the label, so different labels don't overwrite each other. Its one row gives image 1,
    // labelled 1, the new label: with "3", 1 of 4 labels changes.
    const auto relabel = [&](const std::string& names, const std::string& label) {
        const std::string csv =
            writeText(dir / ("set-" + label + ".csv"), "index,label\n1," + label + "\n");
        return std::vector<std::string>{
            "relabel", labels, "-o",     (dir / "o-labels.idx").string(), "--set", csv,
            "--names", names,  "--force"};
    };
    const std::string twoWays =
        "\"3\" reads two ways: as label 3 and as the name of class 2; without --names every "
        "number is a label number";
    const std::string neither =
        "matches the names of classes 0 (a/b) and 1 (a_b), so it names "
        "neither; give the class by its number";
    // The same ambiguous word exits with 2 from subset, which gets it as an argument, and with 1
    // from relabel, which reads it from a file.
    const Step steps[] = {
        {"subset, a number another class is named by", subset(counted, "3"), 2, twoWays},
        {"relabel, the same", relabel(counted, "3"), 1, twoWays},
        {"subset, a number that is its own class's name", subset("digits", "3"), 0, "1 image"},
        {"relabel, the same", relabel("digits", "3"), 0, "1 of 4 labels changed"},
        {"subset, a number no class is named by", subset(counted, "0"), 0, "1 image"},
        {"subset, a name two classes match", subset(slashed, "a_b"), 2, "\"a_b\" " + neither},
        {"subset, the same in another case", subset(slashed, "A_B"), 2, "\"A_B\" " + neither},
        {"relabel, the same", relabel(slashed, "a_b"), 1, "\"a_b\" " + neither},
        {"a names file with a byte-order mark", subset(marked, "zero"), 0, "1 image"},
    };
    expectSteps(steps);
}

TEST(Text, InfoJsonIsUtf8AloneOnStandardOutput) {
    const auto dir = freshDir("text_json");
    // The byte 0xFF never occurs in UTF-8, so this path can't go into the JSON as it is.
    const std::string labels = writeFile(dir / "labels-\xff.idx", kLabels);
    // 0xE9 opens a three-byte sequence that the line break cuts short, so it is malformed too. The
    // byte-order mark on the second line is not at the start of the file, so it stays part of the
    // name.
    const std::string names = writeText(dir / "names.txt", "caf\xe9\n\xEF\xBB\xBFtwo\n");
    // Standard error is dropped inside the parentheses, so what is compared below is standard
    // output alone.
    const Ran run = runShell("(" + quoted(TESSELO_CLI) + " info --json --names " + quoted(names) +
                             " " + quoted(labels) + " 2>/dev/null)");
    ASSERT_EQ(run.exit, 0) << run.out;
    // EF BF BD is U+FFFD, the replacement character, standing where the 0xFF was.
    const std::string shown = (dir / "labels-").string() + "\xEF\xBF\xBD.idx";
    // The whole output is compared, so a new, missing or reordered key fails here. The signature
    // 2049 is 0x801, and the 8 header bytes are 4 for it and 4 for the single dimension.
    EXPECT_EQ(run.out, "{\"file\":\"" + shown +
                           "\",\"compression\":\"none\",\"byteOrder\":\"big\",\"signature\":2049,"
                           "\"dimensions\":[4],\"headerBytes\":8,\"dataBytes\":4,"
                           "\"expectedDataBytes\":4,\"wholeImages\":4,"
                           "\"classCounts\":{\"0\":1,\"1\":1,\"2\":1,\"3\":1},"
                           "\"classNames\":{\"0\":\"caf\xEF\xBF\xBD\",\"1\":\"\xEF\xBB\xBFtwo\"},"
                           "\"problems\":[]}\n");
    std::string again;
    for (const char32_t point : decodeUtf8(run.out)) appendUtf8(again, point);
    EXPECT_EQ(again, run.out);  // valid UTF-8 decodes and encodes to itself
}
