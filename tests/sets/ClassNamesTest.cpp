// Class names from a text file, an EMNIST mapping file or a built-in list.
#include "sets/ClassNames.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace tesselo;
using namespace tesselo::fixtures;

// Texts go through parseClassNames first, as names that must come out exactly and then as texts it
// refuses with Problems. readClassNames follows, given a built-in list's name or a path. The text
// decides its own form: with two numbers on every line it is a label and a character code,
// otherwise each line is a name whose position is its label.
TEST(ClassNames, NamesComeFromALineEachAMappingOrABuiltInList) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    };
    // In the EMNIST case the codes 48, 49, 65 and 97 are the characters 0, 1, A and a. Labels 2 to
    // 9 have no line, so eight empty names fill the gap and A stays at index 10. The byte-order
    // mark before "0 48" is a separate literal because a hex escape takes every hex digit after it
    // and would swallow the 0.
    const Case cases[] = {
        {"a line a class, a blank one unnamed", "cat\n\ndog\r\n\n\n", {"cat", "", "dog"}},
        {"UTF-8 kept", "Ä\nß\n", {"Ä", "ß"}},
        {"a byte-order mark skipped", "\xEF\xBB\xBFzero\none\n", {"zero", "one"}},
        {"a byte-order mark before a mapping",
         "\xEF\xBB\xBF"
         "0 48\n",
         {"0"}},
        {"an EMNIST mapping",
         "0 48\n1 49\n10 65\n11 97",
         {"0", "1", "", "", "", "", "", "", "", "", "A", "a"}},
        {"numbers with words are text", "0 48\n1 one\n", {"0 48", "1 one"}},
        {"a mapping with spaces and tabs around", "0 48 \n1\t 49\r\n 2  50\t\n", {"0", "1", "2"}},
        {"256 lines, the last one naming class 255", std::string(255, '\n') + "last\n\n\n",
         [] {
             std::vector<std::string> names(256);
             names[255] = "last";
             return names;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ClassNames> names = parseClassNames(c.text);
        ASSERT_TRUE(names.ok());
        EXPECT_EQ(names->names, c.names);
    }
    // One line past the limit, and none of them blank, so dropping blank lines at the end cannot
    // bring the count back to 256.
    std::string lines;
    for (int k = 0; k < 257; ++k) lines += "a\n";
    const Result<void> r = parseClassNames(lines).status();
    EXPECT_EQ(r.outcome, Outcome::Problems);
    EXPECT_NE(r.message.find("more than 256 lines"), std::string::npos) << r.message;
    // Each line here is two numbers, so the text is read as a mapping and its codes are checked:
    // 10 is a line feed, 0 is NUL, and 55296 is 0xD800, the first surrogate, which is no character
    // by itself.
    for (const char* control : {"0 48\n1 10\n", "0 48\n1 0\n", "0 55296\n"}) {
        SCOPED_TRACE(control);
        const Result<void> refused = parseClassNames(control).status();
        EXPECT_EQ(refused.outcome, Outcome::Problems);
        EXPECT_NE(refused.message.find("is no character of a name"), std::string::npos)
            << refused.message;
    }
    const Result<ClassNames> fashion = readClassNames("fashion-mnist");
    ASSERT_TRUE(fashion.ok());
    EXPECT_EQ(fashion->of(0), "T-shirt/top");
    EXPECT_EQ(fashion->of(9), "Ankle boot");
    EXPECT_EQ(fashion->labelOf("Sneaker"), 7u);
    // The list names labels 0 to 9, so 10 is the first label without a name.
    EXPECT_FALSE(fashion->of(10));
    const Result<ClassNames> digits = readClassNames("digits");
    ASSERT_TRUE(digits.ok());
    EXPECT_EQ(digits->names.size(), 10u);
    // A file of a built-in list's name is read as a file.
    const auto dir = freshDir("class_names");
    const std::string file = writeText(dir / "digits", "zero\none\n");
    const Result<ClassNames> mine = readClassNames(file);
    ASSERT_TRUE(mine.ok());
    EXPECT_EQ(mine->of(1), "one");
    // Unreadable means the file could not be taken in at all, while Problems means its text was
    // read and refused. The file one byte over the size limit counts as the former.
    EXPECT_EQ(readClassNames((dir / "absent").string()).status().outcome, Outcome::Unreadable);
    const std::string large =
        writeText(dir / "large.txt", std::string(kMaxClassNamesFile + 1, 'a'));
    EXPECT_EQ(readClassNames(large).status().outcome, Outcome::Unreadable);
}

// A line that would break the CSVs or side files names go into, or a mapping line past the
// labels, is refused by its line rather than read as something else.
TEST(ClassNames, ANamesTextThatCannotBeNamesIsRefusedByItsLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // The NUL case gives its length, 8, because a string built from the bare literal would end at
    // "cat". A carriage return is refused only inside a line; before a line feed it belongs to the
    // line end. 1114112 is 0x110000, one past the last Unicode code point.
    const Case cases[] = {
        {"a tab", "cat\nsea\tlion\n", "line 2: the name holds the control byte 0x09"},
        {"a NUL", std::string("cat\0dog\n", 8), "line 1: the name holds the control byte 0x00"},
        {"a carriage return inside", "a\rb\n", "line 1: the name holds the control byte 0x0D"},
        {"a mapping's label past 255", "0 48\n300 49\n",
         "line 2: label 300 is past 255, the largest a label file holds"},
        {"a mapping's label past every integer", "0 48\n99999999999 49\n",
         "line 2: label 99999999999 is past 255"},
        {"a mapping's code past Unicode", "0 48\n1 1114112\n",
         "line 2: the code 1114112 is no character of a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<void> r = parseClassNames(c.text).status();
        EXPECT_EQ(r.outcome, Outcome::Problems);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
}

// One reading of a class given as a word, for --class and relabel alike: a number is a label
// number, and a number that another class is named by reads two ways.
TEST(ClassNames, AWordReadsOneWayOrIsRefusedNamingTheReadings) {
    // Each name here is one more than its label: "3" is label 3 and also the name of class 2,
    // while "0" can only be a label. In the digits list name and label agree, so a number has one
    // reading. In the third list a/b has the folder form a_b, which is exactly the next class's
    // name.
    const Result<ClassNames> countedRead = parseClassNames("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    const Result<ClassNames> digitsRead = readClassNames("digits");
    const Result<ClassNames> slashedRead = parseClassNames("a/b\na_b\nc\n");
    ASSERT_TRUE(countedRead.ok() && digitsRead.ok() && slashedRead.ok());
    const ClassNames &counted = *countedRead, &digits = *digitsRead, &slashed = *slashedRead;
    struct Case {
        const char* name;
        const ClassNames* names;
        std::string word;
        bool asName;
        WordReading reading;
        std::uint64_t label;
        const char* says;
    };
    // Twenty nines exceed the largest 64-bit value, so the label stays at UINT64_MAX instead of
    // wrapping round to a small one that might exist.
    const Case cases[] = {
        {"a number without names", nullptr, "3", false, WordReading::Label, 3, ""},
        {"a number no class is named by", &counted, "0", false, WordReading::Label, 0, ""},
        {"a number that is its own class's name", &digits, "3", false, WordReading::Label, 3, ""},
        {"a number another class is named by", &counted, "3", false, WordReading::TwoReadings, 3,
         "\"3\" reads two ways: as label 3 and as the name of class 2; without --names every "
         "number is a label number"},
        {"a number past 255 another class is named by", &counted, "10", false,
         WordReading::TwoReadings, 10, "as the name of class 9"},
        {"digits past every integer", nullptr, "99999999999999999999", false, WordReading::Label,
         UINT64_MAX, ""},
        {"digits given as a name", &counted, "3", true, WordReading::Label, 2, ""},
        {"a name", &slashed, "C", false, WordReading::Label, 2, ""},
        {"one class's exact name that another's folder form matches", &slashed, "a_b", false,
         WordReading::Ambiguous, 0,
         "\"a_b\" matches the names of classes 0 (a/b) and 1 (a_b), so it names neither"},
        {"the same in another case", &slashed, "A_B", false, WordReading::Ambiguous, 0,
         "classes 0 (a/b) and 1 (a_b)"},
        {"no class's name", &slashed, "d", false, WordReading::NoClass, 0, ""},
        {"a word without names", nullptr, "c", false, WordReading::NoClass, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassWord word = classOfWord(c.word, c.names, c.asName);
        EXPECT_EQ(word.reading, c.reading);
        // With no single class to report, the label in the table is only a filler and is not
        // compared.
        if (c.reading != WordReading::Ambiguous && c.reading != WordReading::NoClass) {
            EXPECT_EQ(word.label, c.label);
        }
        EXPECT_NE(word.why.find(c.says), std::string::npos) << word.why;
        // An empty text is found in any string, so the check above passes whatever the reason
        // says. This one demands a reason exactly where the table has one.
        EXPECT_EQ(word.why.empty(), std::string(c.says).empty()) << word.why;
    }
}

TEST(ClassNames, ABareBuiltInNameIsTheListWhateverTheWorkingFolderHolds) {
    const auto dir = freshDir("class_names_shadowed");
    const auto previous = std::filesystem::current_path();
    // The bare names and ./digits below are resolved against this folder, which is a setting of
    // the whole process.
    std::filesystem::current_path(dir);
    writeText(dir / "digits", "zero\none\n");
    std::filesystem::create_directory(dir / "fashion-mnist");
    // Label 1 tells the two sources apart: the built-in list calls it "1" and the file in this
    // folder "one". Only the form with ./ reaches the file.
    for (const auto& [source, label, name] :
         {std::tuple("digits", 1, "1"), std::tuple("fashion-mnist", 0, "T-shirt/top"),
          std::tuple("./digits", 1, "one")}) {
        const Result<ClassNames> names = readClassNames(source);
        EXPECT_TRUE(names.ok()) << source;
        if (names.ok()) {
            EXPECT_EQ(names->of(label), name) << source;
        }
    }
    const auto note = shadowedFile("digits");
    ASSERT_TRUE(note);
    EXPECT_NE(note->find("give it as ./digits"), std::string::npos) << *note;
    // A folder of a list's name is reported just as a file is.
    EXPECT_TRUE(shadowedFile("fashion-mnist"));
    EXPECT_FALSE(shadowedFile("./digits"));
    std::filesystem::remove(dir / "digits");
    EXPECT_FALSE(shadowedFile("digits"));
    std::filesystem::current_path(previous);
}

TEST(ClassNames, AWordNamesAClassIgnoringCaseAndInItsFolderForm) {
    // The labels run from 0 to 6 in line order. Coat and coat differ only by case, and a:b and A_B
    // only by case once the colon has become an underscore.
    const Result<ClassNames> read =
        parseClassNames("T-shirt/top\nCoat\ncoat\nAnkle boot\na:b\nA_B\nÄrmel\n");
    ASSERT_TRUE(read.ok());
    const ClassNames& names = *read;
    using Labels = std::vector<std::uint32_t>;
    struct Case {
        const char* word;
        Labels labels;
    };
    const Case cases[] = {
        {"T-shirt/top", {0}}, {"t-shirt/TOP", {0}},
        {"T-shirt_top", {0}}, {"t-shirt_top", {0}},
        {"Coat", {1, 2}},  // two classes, even the one it names exactly
        {"coat", {1, 2}},     {"COAT", {1, 2}},
        {"ankle BOOT", {3}},  {"Ankle_boot", {}},  // a space is kept in a folder
        {"a_b", {4, 5}},  // "a:b" and "A_B" both have the folder "a_b" ignoring case
        {"A_B", {4, 5}},      {"ärmel", {}},  // only A to Z ignore their case
        {"Ärmel", {6}},       {"", {}},
        {"Coat ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Whole vectors are compared, so the labels must come in ascending order and without
        // repeats.
        EXPECT_EQ(names.classesOfWord(c.word), c.labels);
    }
    EXPECT_EQ(names.listed(), "0 T-shirt/top, 1 Coat, 2 coat, 3 Ankle boot, 4 a:b, 5 A_B, 6 Ärmel");
    EXPECT_EQ(ClassNames{}.listed(), "none is named");
    // The start of a built-in name does not select the list. The word is tried as a path, and the
    // message of that failure offers the names that would have worked.
    const Result<void> r = readClassNames("fashion").status();
    EXPECT_EQ(r.outcome, Outcome::Unreadable);
    EXPECT_NE(r.message.find("those are digits, fashion-mnist"), std::string::npos) << r.message;
}
