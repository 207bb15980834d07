// Class names from a text file, an EMNIST mapping file or a built-in list.
#include "sets/ClassNames.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tesselo;
using namespace tesselo::fixtures;

TEST(ClassNames, NamesComeFromALineEachAMappingOrABuiltInList) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a line a class, a blank one unnamed", "cat\n\ndog\r\n\n\n", {"cat", "", "dog"}},
        {"UTF-8 kept", "Ä\nß\n", {"Ä", "ß"}},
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
        ClassNames names;
        ASSERT_TRUE(parseClassNames(c.text, names).ok());
        EXPECT_EQ(names.names, c.names);
    }
    ClassNames tooMany;
    std::string lines;
    for (int k = 0; k < 257; ++k) lines += "a\n";
    const Result r = parseClassNames(lines, tooMany);
    EXPECT_EQ(r.outcome, Outcome::Problems);
    EXPECT_NE(r.message.find("more than 256 lines"), std::string::npos) << r.message;
    for (const char* control : {"0 48\n1 10\n", "0 48\n1 0\n", "0 55296\n"}) {
        SCOPED_TRACE(control);
        const Result refused = parseClassNames(control, tooMany);
        EXPECT_EQ(refused.outcome, Outcome::Problems);
        EXPECT_NE(refused.message.find("is no character of a name"), std::string::npos)
            << refused.message;
    }
    ClassNames fashion;
    ASSERT_TRUE(readClassNames("fashion-mnist", fashion).ok());
    EXPECT_EQ(fashion.of(0), "T-shirt/top");
    EXPECT_EQ(fashion.of(9), "Ankle boot");
    EXPECT_EQ(fashion.labelOf("Sneaker"), 7u);
    EXPECT_FALSE(fashion.of(10));
    ClassNames digits;
    ASSERT_TRUE(readClassNames("digits", digits).ok());
    EXPECT_EQ(digits.names.size(), 10u);
    // A file of a built-in list's name is read as a file.
    const auto dir = freshDir("class_names");
    const std::string file = writeText(dir / "digits", "zero\none\n");
    ClassNames mine;
    ASSERT_TRUE(readClassNames(file, mine).ok());
    EXPECT_EQ(mine.of(1), "one");
    EXPECT_EQ(readClassNames((dir / "absent").string(), mine).outcome, Outcome::Unreadable);
    const std::string large =
        writeText(dir / "large.txt", std::string(kMaxClassNamesFile + 1, 'a'));
    EXPECT_EQ(readClassNames(large, mine).outcome, Outcome::Unreadable);
}

TEST(ClassNames, ABareBuiltInNameIsTheListWhateverTheWorkingFolderHolds) {
    const auto dir = freshDir("class_names_shadowed");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    writeText(dir / "digits", "zero\none\n");
    std::filesystem::create_directory(dir / "fashion-mnist");
    ClassNames names;
    EXPECT_TRUE(readClassNames("digits", names).ok());
    EXPECT_EQ(names.of(1), "1");
    EXPECT_TRUE(readClassNames("fashion-mnist", names).ok());
    EXPECT_EQ(names.of(0), "T-shirt/top");
    EXPECT_TRUE(readClassNames("./digits", names).ok());
    EXPECT_EQ(names.of(1), "one");
    const auto note = shadowedFile("digits");
    ASSERT_TRUE(note);
    EXPECT_NE(note->find("give it as ./digits"), std::string::npos) << *note;
    EXPECT_TRUE(shadowedFile("fashion-mnist"));
    EXPECT_FALSE(shadowedFile("./digits"));
    std::filesystem::remove(dir / "digits");
    EXPECT_FALSE(shadowedFile("digits"));
    std::filesystem::current_path(previous);
}

TEST(ClassNames, AWordNamesAClassIgnoringCaseAndInItsFolderForm) {
    ClassNames names;
    ASSERT_TRUE(
        parseClassNames("T-shirt/top\nCoat\ncoat\nAnkle boot\na:b\nA_B\nÄrmel\n", names).ok());
    struct Case {
        const char* word;
        std::optional<std::uint32_t> label;
    };
    const Case cases[] = {
        {"T-shirt/top", 0},
        {"t-shirt/TOP", 0},
        {"T-shirt_top", 0},
        {"t-shirt_top", 0},
        {"Coat", 1},
        {"coat", 2},
        {"COAT", std::nullopt},  // two classes: neither
        {"ankle BOOT", 3},
        {"Ankle_boot", std::nullopt},  // a space is kept in a folder
        {"a_b", std::nullopt},         // "a:b" and "A_B" both have the folder "a_b" ignoring case
        {"A_B", 5},
        {"ärmel", std::nullopt},  // only A to Z ignore their case
        {"Ärmel", 6},
        {"", std::nullopt},
        {"Coat ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(names.labelOfWord(c.word), c.label);
    }
    EXPECT_EQ(names.listed(), "0 T-shirt/top, 1 Coat, 2 coat, 3 Ankle boot, 4 a:b, 5 A_B, 6 Ärmel");
    EXPECT_EQ(ClassNames{}.listed(), "none is named");
    const Result r = readClassNames("fashion", names);
    EXPECT_EQ(r.outcome, Outcome::Unreadable);
    EXPECT_NE(r.message.find("those are digits, fashion-mnist"), std::string::npos) << r.message;
}
