// Names of classes: a text file (line k names class k; a blank line leaves its class
// unnamed), an EMNIST mapping file (lines "<label> <character code>": the name is the
// character), or a built-in list of the family's well-known sets: "digits" (0-9) and
// "fashion-mnist" (T-shirt/top, Trouser, Pullover, Dress, Coat, Sandal, Shirt, Sneaker,
// Bag, Ankle boot).
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

struct ClassNames {
    std::vector<std::string> names;  // by label; empty for an unnamed class

    // The class's name, or nothing when it has none.
    std::optional<std::string> of(std::uint32_t label) const;
    // The label of a name, or nothing when no class has it.
    std::optional<std::uint32_t> labelOf(std::string_view name) const;
    // The classes a word a user types matches: those whose name, or whose folder name
    // ("T-shirt_top"), is the word ignoring the case of the letters A to Z. A word that two
    // match names neither, even when it is one of them exactly.
    std::vector<std::uint32_t> classesOfWord(std::string_view word) const;
    // The named classes, to be listed: "0 T-shirt/top, 1 Trouser, ...".
    std::string listed() const;
    // The label of a folder: named by a class's name, or by that name as a folder name.
    std::optional<std::uint32_t> labelOfFolder(std::string_view folder) const;
    // The folder export gives the class: its name as a folder name, else its number.
    std::string folderOf(std::uint32_t label) const;
};

// Two classes of labels 0-255 whose folders would be one ("T-shirt/top" and "T-shirt_top";
// a class named "3" and an unnamed class 3; one name twice), or a class whose folder would
// be the manifest's name: Usage, naming both; Done when every class has its own.
Result<void> eachOwnFolder(const ClassNames& names);

// A class name as a folder's name: characters no file name may hold become "_"
// ("T-shirt/top" gives "T-shirt_top"); empty for a name that cannot be one ("..").
std::string asFolderName(std::string_view name);

// How a word a user gives for a class reads (an item of --class, a label cell of relabel's
// CSV), one rule for every command: a whole number is that label number; with names, any
// other word is the one class it matches (classesOfWord).
enum class WordReading {
    Label,        // `label` is the number or the class; a number may be past 255
    NoClass,      // neither a whole number nor (with names) a word a class matches
    TwoReadings,  // a number that is also another class's name: `why` names both readings
    Ambiguous,    // a word that several classes match: `why` names them
};
struct ClassWord {
    WordReading reading = WordReading::NoClass;
    std::uint64_t label = 0;
    std::string why;
};
// `asName`: the word is a name even when it is digits (written with an escape). Digits past
// every integer type are a number too large, not a name.
ClassWord classOfWord(std::string_view word, const ClassNames* names, bool asName = false);

// A names file is small: 256 classes of short names.
inline constexpr std::uint64_t kMaxClassNamesFile = std::uint64_t{1} << 20;

// The built-in list of that name ("digits", "fashion-mnist"), or nothing.
std::optional<std::vector<std::string>> builtInClassNames(std::string_view source);
// The built-in lists' names, to be listed: "digits, fashion-mnist".
std::string builtInListNames();

// A built-in list's name, bare, is always the list, even when a file or folder of that name
// is in the working folder ("./digits" names that): a note saying so when there is one.
std::optional<std::string> shadowedFile(const std::string& source);

// A built-in list by its name, else the file of that name (at most kMaxClassNamesFile); a
// name that is neither says which built-in lists there are.
Result<ClassNames> readClassNames(const std::string& source);

// The names a job was handed as read (`read`); else, when it was given only their source,
// those read from it now; none without either.
Result<ClassNames> namesOf(const std::optional<std::string>& source,
                           const std::optional<ClassNames>& read);

// The names of a text, as a file holds them: at most 256 lines after the trailing blank ones,
// a byte-order mark at the start skipped. A text whose every line is two whole numbers
// (spaces or tabs between and around) is a mapping, whose labels must be 0 to 255 and codes
// characters. A name holds no control byte (a tab, a NUL, a carriage return), which would
// break the CSVs and side files names go into: such a line is refused, as is a mapping's.
Result<ClassNames> parseClassNames(std::string_view text);

}  // namespace tesselo
