// The real tesselo-cli, run as a process: the exit-code table, help and version, JSON, and
// the Fashion-MNIST downloads unpacked and labelled.
#include "sidefiles/SideFile.h"
#include "sidefiles/Statistic.h"
#include "support/Compress.h"
#include "support/RunCli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>

using namespace tesselo;
using namespace tesselo::fixtures;

namespace {

// Three images of 2 x 4 make 24 data bytes after a header of 16: the signature and three sizes of
// 4 bytes each. The cases below count on these numbers.
const Bytes kSet = idxBytes(0x803, {3, 2, 4}, patternData(3, 8));
// The three classes differ and are not in ascending order, so a result in set order (4, 0, 9) can
// be told from one sorted by class (0, 4, 9).
const Bytes kLabels = idxBytes(0x801, {3}, {4, 0, 9});

}  // namespace

// Builds one file for each fault, then runs a table of command lines over them. In the table 0 is
// success, 1 a fault found in the data, 2 a command line that cannot be used, 3 an input that
// cannot be read and 4 an output that cannot be written.
TEST(Cli, CheckAndInfoSayEachFaultWithItsExitCode) {
    const auto dir = freshDir("cli_exit_codes");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx.gz", gzipBytes(kLabels));
    const std::string fourLabels = writeFile(dir / "four.idx", idxBytes(0x801, {4}, {1, 2, 3, 4}));
    // One byte less leaves 23 of 24: two whole images of 8 bytes and 7 bytes of the third. That is
    // why the message speaks of 1 byte and 1 whole image missing.
    const std::string shortSet = writeFile(dir / "short.idx", Bytes(kSet.begin(), kSet.end() - 1));
    const std::string longSet = writeFile(dir / "long.idx", [] {
        Bytes b = kSet;
        b.push_back(0);
        return b;
    }());
    // The same file serves two cases: check calls the wrong name a fault (exit 1), while info only
    // describes the file and exits 0.
    const std::string disguised = writeFile(dir / "packed.idx", gzipBytes(kSet));
    Bytes crc = gzipBytes(kSet);
    // A gzip stream ends in 4 bytes of CRC-32 and 4 bytes of length, so the sixth byte from the
    // end lies in the checksum. The compressed data stay whole, and only comparing the checksum
    // can show the damage.
    crc[crc.size() - 6] ^= 0xFF;
    const std::string damaged = writeFile(dir / "damaged.gz", crc);
    // The first two sizes alone still multiply to just under 2^64; the third takes the product
    // past it. The file has no data at all, so the fault must be found from the header.
    const std::string overflow = writeFile(
        dir / "overflow.idx", idxBytes(0x805, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 2, 1}, {}));
    // The content does not matter: that the name exists must be enough for unpack to refuse with
    // exit 4.
    writeText(dir / "taken.idx", "x");
    Bytes rows;  // QMNIST's extended labels for the 3 images: classes 4, 0, 9, then 7 columns
    // Each column is a big-endian number of 4 bytes. Column 0 holds the class and columns 1 to 7
    // their own number, so reading the wrong column would give one class three times and not the
    // counts "0: 1, 4: 1, 9: 1".
    for (const std::uint8_t label : {4, 0, 9})
        for (int column = 0; column < 8; ++column)
            rows.insert(rows.end(), {0, 0, 0, static_cast<std::uint8_t>(column ? column : label)});
    const std::string qmnist =
        writeFile(dir / "qmnist.idx.gz", gzipBytes(idxBytes(0xC02, {3, 8}, rows)));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
        // A part of the output, not the whole of it, so the wording around it may change.
        const char* says;
    };
    const Case cases[] = {
        {"sound", {"check", set}, 0, "sound"},
        {"sound with labels", {"check", set, "--labels", labels}, 0, "sound"},
        {"1 byte short", {"check", shortSet}, 1, "1 bytes and 1 whole images are missing"},
        {"1 extra byte", {"check", longSet}, 1, "1 trailing bytes"},
        {"gzip under .idx", {"check", disguised}, 1, "gzip-compressed but the name"},
        {"overflowing sizes", {"check", overflow}, 1, "multiply past 64 bits"},
        {"label count", {"check", set, "--labels", fourLabels}, 1, "announces 4 labels for 3"},
        {"not a label file", {"check", set, "--labels", set}, 1, "not a label file"},
        {"labels as images", {"check", labels}, 1, "this is a label file (0x801)"},
        {"a download in the viewer", {"info", disguised}, 0, "through `tesselo-cli open`"},
        {"QMNIST labels", {"check", set, "--labels", qmnist}, 0, "sound"},
        {"QMNIST labels described", {"info", qmnist}, 0, "QMNIST extended labels"},
        {"QMNIST classes", {"info", qmnist}, 0, "0: 1, 4: 1, 9: 1"},
        {"classes by name",
         {"info", labels, "--names", "fashion-mnist"},
         0,
         "0 (T-shirt/top): 1, 4 (Coat): 1, 9 (Ankle boot): 1"},
        {"damaged crc", {"check", damaged}, 3, "damaged"},
        {"missing", {"info", (dir / "absent.idx").string()}, 3, "No such file"},
        {"no command", {}, 2, "Usage"},
        {"unknown command", {"fold", set}, 2, "unknown command"},
        {"unknown option", {"info", "--colour", set}, 2, "colour"},
        {"too few", {"labels", set}, 2, "too few"},
        {"past the last argument after --", {"check", set, "--", set}, 2, "too many arguments"},
        {"a dashed word after --", {"check", set, "--", "---"}, 2, "too many arguments"},
        {"an empty value stays empty", {"check", "--labels=", set}, 3, "cannot read \"\""},
        {"help over a malformed value", {"knn", set, "-k", "0", "--help"}, 0, "knn [options]"},
        {"existing output", {"unpack", labels, "-o", (dir / "taken.idx").string()}, 4, "exists"},
        {"labels mismatch", {"labels", set, fourLabels}, 1, "4 labels, the image file 3"},
        {"help", {"unpack", "--help"}, 0, "tesselo-cli unpack [options] IN"},
        {"version", {"--version"}, 0, "tesselo-cli 0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "set.txt"));  // the mismatch wrote nothing
}

// The commands that `tesselo-cli --help` lists, one a line under "Commands:".
static std::vector<std::string> listedCommands() {
    // Reads the list from the help itself, so that a new command is tested without being added
    // here. Without the heading the list is empty, and the callers' minimum counts then fail.
    const std::string help = cli({"--help"}).out;
    std::vector<std::string> commands;
    std::size_t at = help.find("Commands:\n");
    if (at == std::string::npos) return commands;
    // The heading and its line feed are 10 characters. The list ends at the first line that is not
    // indented by two spaces; each indented line counts as a command, so a description wrapped
    // onto a second line would add a false one.
    for (at += 10; at < help.size() && help.compare(at, 2, "  ") == 0;) {
        const std::size_t end = help.find('\n', at);
        const std::size_t word = help.find_first_not_of(' ', at);
        commands.push_back(help.substr(word, help.find(' ', word) - word));
        // A last line without a feed has to end the loop here: npos + 1 wraps to 0 and would send
        // the search back to the start of the help.
        at = end == std::string::npos ? help.size() : end + 1;
    }
    return commands;
}

// The commands the manual page describes: each ".TP" line under ".SH COMMANDS" that starts
// with a bold command name.
static std::vector<std::string> manualCommands() {
    // A page that cannot be opened gives no lines and so an empty list, which the comparison with
    // the help's commands then reports.
    std::ifstream page(TESSELO_MANUAL);
    std::vector<std::string> commands;
    bool inCommands = false, entry = false;
    for (std::string line; std::getline(page, line);) {
        // Each section heading switches this on or off, so bold words in entries of other sections
        // are not taken for commands.
        if (line.starts_with(".SH")) inCommands = line == ".SH COMMANDS";
        if (inCommands && entry && line.starts_with("\\fB")) {
            // The name stands between the two font marks: in "\fBinfo\fR" the second mark is at 7,
            // and 7 - 3 gives the 4 characters of "info".
            const std::string name = line.substr(3, line.find("\\fR") - 3);
            // A command may have several entries, one for each form of its arguments, and counts
            // once.
            if (std::find(commands.begin(), commands.end(), name) == commands.end())
                commands.push_back(name);
        }
        // Set after the check above, so that entry tells of the line before. Set earlier, it would
        // be false again by the time the line with the name is checked.
        entry = line == ".TP";
    }
    // Sorted because only the names are compared; the page and the help may each keep their own
    // order.
    std::sort(commands.begin(), commands.end());
    return commands;
}

TEST(Cli, TheManualPageDescribesEveryCommandTheHelpLists) {
    std::vector<std::string> listed = listedCommands();
    // Without a minimum, two empty lists would be equal and the test would pass with nothing
    // compared.
    EXPECT_GE(listed.size(), 9u);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(manualCommands(), listed);
}

// Asks each listed command for its own help and looks for its usage line and the last row of the
// exit codes. Then it checks that the general help names the finders, whose exit 1 has a meaning
// of its own.
TEST(Cli, EveryCommandHasHelpWithTheExitCodes) {
    const std::vector<std::string> commands = listedCommands();
    EXPECT_GE(commands.size(), 8u);
    for (const std::string& command : commands) {
        const Ran run = cli({command, "--help"});
        EXPECT_EQ(run.exit, 0) << command;
        EXPECT_NE(run.out.find("tesselo-cli " + command + " [options]"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("4  the output cannot be written"), std::string::npos) << command;
    }
    // Exit 1 of every finder says only that it found something, and the help names each.
    const std::string help = cli({"--help"}).out;
    const std::size_t from = help.find("for the finders (");
    ASSERT_NE(from, std::string::npos) << help;
    // The text searched for is 17 characters long, bracket included, so this takes what stands
    // between the brackets.
    const std::string named = help.substr(from + 17, help.find(')', from) - from - 17);
    EXPECT_EQ(named, "dups, knn, odd, audit");
}

// A bare "digits" is the built-in list even beside a file of that name, and every command that
// takes --names says so (knn and relabel read the list without a word).
TEST(Cli, EveryCommandSaysWhenTheBuiltInListHidesAFileOfItsName) {
    const auto dir = freshDir("cli_names_hide_a_file");
    writeFile(dir / "set.idx", kSet);
    writeFile(dir / "labels.idx", kLabels);
    // The file really exists in the folder the commands run in; without it there would be nothing
    // hidden and no reason for the message.
    writeText(dir / "digits", "not\nthese\n");
    writeText(dir / "changes.csv", "index,label\n0,1\n");
    // These strings go to the shell unquoted and are split at spaces, so they use bare names
    // within the folder. The commands share that folder, and each output has a name of its own so
    // that none is refused because of an earlier one.
    for (const char* arguments : {
             "info labels.idx --names digits",
             "montage set.idx -o sheet.png --labels labels.idx --names digits",
             "export set.idx --npy set.npy --labels labels.idx --names digits",
             "labels set.idx labels.idx --names digits",
             "subset set.idx -o sub.idx --labels labels.idx --class 4 --names digits",
             "dups set.idx --labels labels.idx --names digits",
             "knn set.idx -k 1 --labels labels.idx --names digits",
             "odd set.idx --labels labels.idx --names digits",
             "relabel labels.idx -o relabelled.idx --set changes.csv --names digits",
         }) {
        const Ran run =
            runShell("cd " + quoted(dir.string()) + " && " + quoted(TESSELO_CLI) + " " + arguments);
        // Exit 1 is allowed because a finder uses it to say that it found something; what it finds
        // in this small set is not the matter here.
        EXPECT_TRUE(run.exit == 0 || run.exit == 1) << arguments << "\n" << run.out;
        EXPECT_NE(run.out.find("tesselo-cli: --names digits is the built-in list; for the "
                               "\"digits\" in this folder, give it as ./digits\n"),
                  std::string::npos)
            << arguments << "\n"
            << run.out;
    }
}

TEST(Cli, InfoJsonGivesEveryFactOnOneLine) {
    const auto dir = freshDir("cli_json");
    const std::string labels = writeFile(dir / "labels.xz", xzBytes(kLabels));
    const Ran run = cli({"info", "--json", labels});
    ASSERT_EQ(run.exit, 0) << run.out;
    // The whole output is compared, so the order of the keys and the single line feed at the end
    // are fixed too. 2049 is 0x801, and the 8 header bytes are the signature and one size. The
    // path goes in as it is, which holds only while it has no character that JSON escapes.
    const std::string expected = "{\"file\":\"" + labels +
                                 "\",\"compression\":\"xz\",\"byteOrder\":\"big\","
                                 "\"signature\":2049,\"dimensions\":[3],\"headerBytes\":8,"
                                 "\"dataBytes\":3,\"expectedDataBytes\":3,\"wholeImages\":3,"
                                 "\"classCounts\":{\"0\":1,\"4\":1,\"9\":1},\"problems\":[]}\n";
    EXPECT_EQ(run.out, expected);
}

TEST(Cli, FashionMnistDownloadsUnpackAndLabel) {
    const std::filesystem::path downloads = "/usr/share/datasets/fashion-mnist";
    if (!std::filesystem::exists(downloads / "t10k-labels-idx1-ubyte.gz"))
        GTEST_SKIP() << "Debian's dataset-fashion-mnist is not installed";
    const auto dir = freshDir("cli_fashion");
    // Copied first because unpack is given no output name and writes beside its input, which must
    // not be the system's folder.
    for (const char* name : {"t10k-images-idx3-ubyte.gz", "t10k-labels-idx1-ubyte.gz"})
        std::filesystem::copy_file(downloads / name, dir / name);
    const Ran unpacked = cli({"unpack", (dir / "t10k-images-idx3-ubyte.gz").string()});
    ASSERT_EQ(unpacked.exit, 0) << unpacked.out;
    const auto images = dir / "t10k-images-idx3-ubyte.idx";
    const auto sample = std::filesystem::path(TESSELO_SAMPLES) / "t10k-images.idx";
    // The sample is optional: where it is missing, the unpacked file is still tested by the check
    // and the labels that follow.
    if (std::filesystem::exists(sample)) {
        EXPECT_EQ(readFile(images), readFile(sample));
    }
    EXPECT_EQ(
        cli({"check", images.string(), "--labels", (dir / "t10k-labels-idx1-ubyte.gz").string()})
            .exit,
        0);
    // The labels are given still compressed. The command writes them into the side file of the
    // unpacked images, which is read back below through the library's own reader.
    const Ran labelled =
        cli({"labels", images.string(), (dir / "t10k-labels-idx1-ubyte.gz").string()});
    ASSERT_EQ(labelled.exit, 0) << labelled.out;

    const Result<std::vector<std::string>> side = ReadTextLines(SideFileName(images.string()));
    ASSERT_TRUE(side.ok());
    const std::vector<std::string>& lines = *side;
    // Labels alone were written, so the side file must hold no line of statistic values.
    ASSERT_EQ(statisticValueLines(lines).size(), 0u);
    int counts[10] = {};
    for (std::uint32_t i = 0; i < 10000; ++i) {
        const auto record = ReadStatisticRecord(lines, 0, i);
        // Asserted, not expected: the label is read through the pointer-like record in the next
        // lines, and it indexes counts, so the range checks must stop the test as well.
        ASSERT_TRUE(record && record->label) << i;
        ASSERT_GE(*record->label, 0);
        ASSERT_LT(*record->label, 10);
        ++counts[*record->label];
    }
    // Ten classes of 1000 account for all 10,000 records, so a label moved to another class shows
    // up in two counts.
    for (const int count : counts) EXPECT_EQ(count, 1000);  // the test set's classes
}

namespace {

// A command line, its exit code, words it must say, and the output that must (exit 0) or
// must not exist after it.
struct OutcomeCase {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* says;
    // Relative to the test's folder. A command that writes nothing but exits 0 must name a file
    // that is there anyway, as the info case among the subsets does with its own input,
    // labels.idx.
    const char* leaves;
};

// Runs the cases in order in one folder, so a later case can read what an earlier one wrote. For
// the same reason a refused case must name an output that no earlier case has made.
void expectOutcomes(const std::filesystem::path& dir, std::span<const OutcomeCase> cases) {
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran run = cli(c.args);
        EXPECT_EQ(run.exit, c.exit) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // Checks both ways at once: success must leave the file, and any other exit code must
        // leave none, not even a partial one.
        EXPECT_EQ(std::filesystem::exists(dir / c.leaves), c.exit == 0) << c.leaves;
    }
}

}  // namespace

TEST(Cli, MontageDrawsTheSetOrSaysWhyNot) {
    const auto dir = freshDir("cli_montage");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    // The set's images are 0 to 2, so --first 3 is just past the end. That is a well-formed
    // request the set cannot meet and exits 1, while a missing -o is a wrong command line and
    // exits 2.
    const OutcomeCase cases[] = {
        {"montage",
         {"montage", set, "-o", (dir / "sheet.png").string(), "--labels", labels},
         0,
         "3 images drawn",
         "sheet.png"},
        {"montage past the end",
         {"montage", set, "-o", (dir / "no.png").string(), "--first", "3"},
         1,
         "past the last image",
         "no.png"},
        {"montage without -o", {"montage", set}, 2, "-o OUT.png is required", "no.png"},
    };
    expectOutcomes(dir, cases);
}

TEST(Cli, ExportedPicturesImportBackToTheSameSet) {
    const auto dir = freshDir("cli_pictures");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    // Export must refuse a folder that exists, even an empty one, and put no manifest into it.
    std::filesystem::create_directories(dir / "taken");
    // The order matters: import reads the pngs folder that the case before it writes.
    const OutcomeCase cases[] = {
        {"npy", {"export", set, "--npy", (dir / "set.npy").string()}, 0, "3 images", "set.npy"},
        {"both outputs", {"export", set, "--npy", "a", "--png-dir", "b"}, 2, "exactly one", "a"},
        {"png folder exists",
         {"export", set, "--png-dir", (dir / "taken").string()},
         4,
         "exists",
         "taken/manifest.csv"},
        {"pngs",
         {"export", set, "--png-dir", (dir / "pngs").string(), "--labels", labels},
         0,
         "3 pictures",
         "pngs/manifest.csv"},
        {"import",
         {"import", (dir / "pngs").string(), "-o", (dir / "back.idx").string()},
         0,
         "3 pictures",
         "back.idx"},
    };
    expectOutcomes(dir, cases);
    // Compared byte for byte, header included: the pictures must come back with the same pixels,
    // the same 2 x 4 shape and in the same order, 4, 0, 9 by class.
    EXPECT_EQ(readFile(dir / "back.idx"), kSet);
}

TEST(Cli, SubsetsChooseClassesByNumberOrByAForgivingName) {
    const auto dir = freshDir("cli_classes");
    const std::string set = writeFile(dir / "set.idx", kSet);
    const std::string labels = writeFile(dir / "labels.idx", kLabels);
    // Class 0 named with a comma, class 4 in Latin-1 (not UTF-8), class 9 with a backslash.
    const std::string names =
        writeText(dir / "names.txt", "x,y\n\n\n\ncaf\xe9\n\n\n\n\nback\\slash\n");
    // A name's line, counted from 0, is its class, hence the blank lines that put the second name
    // at 4 and the third at 9. In --class a comma parts the names, so one inside a name is written
    // "\," and a backslash is doubled. The first case is refused and must leave no part.idx, a
    // name the second case then writes.
    const OutcomeCase cases[] = {
        {"subset past the end",
         {"subset", set, "-o", (dir / "part.idx").string(), "--range", "1:4"},
         1,
         "goes past the last image",
         "part.idx"},
        {"subset by class",
         {"subset", set, "-o", (dir / "part.idx").string(), "--labels", labels, "--labels-out",
          (dir / "part-labels.idx").string(), "--class", "4,9"},
         0,
         "2 images",
         "part-labels.idx"},
        {"subset by class name",
         {"subset", set, "-o", (dir / "named.idx").string(), "--labels", labels, "--names",
          "fashion-mnist", "--class", "Coat,Ankle boot"},
         0,
         "2 images",
         "named.idx"},
        {"subset by names with a comma, a backslash and bytes not UTF-8",
         {"subset", set, "-o", (dir / "escaped.idx").string(), "--labels", labels, "--names", names,
          "--class", "x\\,y,caf\xe9,back\\\\slash", "--labels-out",
          (dir / "escaped-labels.idx").string()},
         0,
         "3 images",
         "escaped.idx"},
        {"subset by names in another case and in their folder form",
         {"subset", set, "-o", (dir / "forgiving.idx").string(), "--labels", labels, "--names",
          "fashion-mnist", "--class", "coat,t-shirt_top"},
         0,
         "2 images",
         "forgiving.idx"},
        {"subset by an unknown name, which is said with the classes there are",
         {"subset", set, "-o", (dir / "none.idx").string(), "--labels", labels, "--names",
          "fashion-mnist", "--class", "Coat,Hat"},
         2,
         "--class Coat,Hat: \"Hat\" is no class number (0 to 255) and no class's name; the "
         "named classes are 0 T-shirt/top, 1 Trouser, 2 Pullover,",
         "none.idx"},
        {"subset by a name without --names",
         {"subset", set, "-o", (dir / "none.idx").string(), "--labels", labels, "--class", "Coat"},
         2,
         "\"Coat\" is no class number (0 to 255); to give classes by name, add --names",
         "none.idx"},
        {"subset by a class past 255",
         {"subset", set, "-o", (dir / "none.idx").string(), "--labels", labels, "--names", "digits",
          "--class", "256"},
         2,
         "--class 256: classes are numbers 0 to 255 or class names",
         "none.idx"},
        {"names that are no file and no built-in list",
         {"subset", set, "-o", (dir / "none.idx").string(), "--labels", labels, "--names",
          "fashion", "--class", "Coat"},
         3,
         "nor is it a built-in list of names: those are digits, fashion-mnist",
         "none.idx"},
        {"info --json with names",
         {"info", labels, "--json", "--names", "fashion-mnist"},
         0,
         "\"classCounts\":{\"0\":1,\"4\":1,\"9\":1},\"classNames\":{\"0\":\"T-shirt/top\",\"1\":"
         "\"Trouser\",",
         "labels.idx"},
    };
    expectOutcomes(dir, cases);
    // Class 0 stood between the other two; its label must go along with its image, leaving 4 and
    // 9.
    EXPECT_EQ(readFile(dir / "part-labels.idx"), idxBytes(0x801, {2}, {4, 9}));
    // The classes were asked for as 0, 4, 9, yet the labels come out as 4, 0, 9: a subset keeps
    // the order of the set, not that of the request.
    EXPECT_EQ(readFile(dir / "escaped-labels.idx"), kLabels);
}
