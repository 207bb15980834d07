// Line by line; a text whose every line is two whole numbers is an EMNIST mapping.
#include "sets/ClassNames.h"

#include "basics/Text.h"
#include "basics/TextLines.h"
#include "csv/CsvFields.h"
#include "csv/CsvRows.h"
#include "files/WholeFile.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace tesselo {
namespace {

// The lines of a names text without its trailing blank lines, at most `most` + 1 of them:
// one more than that is enough to refuse the text.
std::vector<std::string_view> linesOf(std::string_view text, std::size_t most) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::vector<std::string_view> lines;
    TextLines split(text);
    for (std::string_view line; lines.size() <= most && split.next(line);) {
        // Takes the carriage return off a line that ended in CR LF, which would otherwise stay in
        // the name or spoil the digits of a mapping.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Some character is neither space nor tab here, so the last such position exists too: " a b "
    // has first 1 and last 3, giving the 3 characters "a b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "<label> <code>", spaces or tabs between and around, each digits only: the two numbers as
// written, or nothing when the line is not so. Their range is the caller's to say, so that a
// mapping with a label past 255 is refused rather than taken for names.
std::optional<std::pair<std::string_view, std::string_view>> mappingLine(std::string_view line) {
    // Trimmed first, so that the first space or tab found stands after a label and before a code.
    // "0  48" gives "0" and "48"; "1 2 3" leaves "2 3" as the code, which is not digits only.
    line = trimmed(line);
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view label = line.substr(0, space);
    const std::string_view code = trimmed(line.substr(space));
    if (!digitsOnly(label) || !digitsOnly(code)) return std::nullopt;
    return std::pair{label, code};
}

// The name a mapping's line gives its label into `names`; the problem's words when the label
// is past 255 or the code is no character of a name.
std::string mappedName(std::string_view labelText, std::string_view codeText,
                       std::vector<std::string>& names) {
    const auto label = wholeNumber<std::uint32_t>(labelText);
    if (!label || *label > 255)
        return "label " + std::string(labelText) + " is past 255, the largest a label file holds";
    const auto code = wholeNumber<std::uint32_t>(codeText);
    // A line end or another control character would break the files names go into.
    if (!code || *code > 0x10FFFF || *code < 0x20 || *code == 0x7F ||
        (*code >= 0xD800 && *code <= 0xDFFF))
        return "the code " + std::string(codeText) + " is no character of a name";
    // Labels may come in any order and with gaps: label 9 into an empty list makes 10 entries, and
    // 0 to 8 stay empty, which means unnamed. The check against 255 keeps the list to 256 entries.
    if (names.size() <= *label) names.resize(*label + 1);
    // `appendUtf8` adds to what is there, so the old name goes first. A label given twice keeps
    // its last code: "0 65" and then "0 66" name it "B".
    names[*label].clear();
    appendUtf8(names[*label], *code);
    return {};
}

// Lowers A to Z only. The bytes of other UTF-8 characters are all above 0x7F and stay as they are,
// so "É" and "é" remain different.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only for the wording of messages; `builtInClassNames` compares with its own literals, so a list
// added there must be added here too.
const char* const kBuiltInLists[] = {"digits", "fashion-mnist"};

}  // namespace

// A label past the end and an empty entry both count as unnamed.
std::optional<std::string> ClassNames::of(std::uint32_t label) const {
    if (label >= names.size() || names[label].empty()) return std::nullopt;
    return names[label];
}

std::optional<std::uint32_t> ClassNames::labelOf(std::string_view name) const {
    for (std::uint32_t k = 0; k < names.size(); ++k)
        if (!names[k].empty() && names[k] == name) return k;
    return std::nullopt;
}

// Returns every match in label order, so that the caller can tell an ambiguous word from a clear
// one. Both the name and its folder form count, without regard to ASCII case: "t-shirt_top" finds
// "T-shirt/top".
std::vector<std::uint32_t> ClassNames::classesOfWord(std::string_view word) const {
    const std::string wanted = lowered(word);
    std::vector<std::uint32_t> found;
    for (std::uint32_t k = 0; k < names.size(); ++k)
        if (!names[k].empty() &&
            (lowered(names[k]) == wanted || lowered(asFolderName(names[k])) == wanted))
            found.push_back(k);
    return found;
}

std::string ClassNames::listed() const {
    std::string said;
    for (std::uint32_t k = 0; k < names.size(); ++k)
        if (!names[k].empty())
            said += (said.empty() ? "" : ", ") + std::to_string(k) + " " + names[k];
    return said.empty() ? "none is named" : said;
}

// Exact names are tried over the whole list before folder forms. With class 0 named "a/b" and
// class 1 "a_b", the folder "a_b" is class 1, although class 0 has the same folder form.
std::optional<std::uint32_t> ClassNames::labelOfFolder(std::string_view folder) const {
    if (const auto label = labelOf(folder)) return label;
    for (std::uint32_t k = 0; k < names.size(); ++k)
        if (!names[k].empty() && asFolderName(names[k]) == folder) return k;
    return std::nullopt;
}

// The number stands in when the class is unnamed or its name has no folder form, as with "..".
std::string ClassNames::folderOf(std::uint32_t label) const {
    const std::string folder = asFolderName(of(label).value_or(""));
    return folder.empty() ? std::to_string(label) : folder;
}

Result<void> eachOwnFolder(const ClassNames& names) {
    const auto said = [&](std::uint32_t label) {
        const auto name = names.of(label);
        return "class " + std::to_string(label) + (name ? " (\"" + *name + "\")" : " (unnamed)");
    };
    std::map<std::string, std::uint32_t> taken;
    // All 256 labels are tried, not just the named ones, because an unnamed class takes its number
    // as folder: class 3 named "7" collides with an unnamed class 7.
    for (std::uint32_t label = 0; label < 256; ++label) {
        const std::string folder = names.folderOf(label);
        if (folder == "manifest.csv")
            return {Outcome::Usage,
                    said(label) + " would have the folder \"manifest.csv\", the manifest's name"};
        // `emplace` leaves an existing entry alone, so on a collision `at->second` is the lower
        // label that took the folder first.
        const auto [at, fresh] = taken.emplace(folder, label);
        if (!fresh)
            return {Outcome::Usage, said(at->second) + " and " + said(label) +
                                        " would share the folder \"" + folder +
                                        "\"; give them names that differ as folder names"};
    }
    return {};
}

// Different names can give one result, as "a/b" and "a_b" do; `eachOwnFolder` finds such pairs.
// The cast to unsigned matters where char is signed: UTF-8 bytes from 0x80 up would be negative
// there and be replaced as control characters.
std::string asFolderName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    // These two mean the folder itself and its parent, so they give no folder name, and `folderOf`
    // falls back to the number.
    if (out == "." || out == "..") return {};
    return out;
}

namespace {

// "classes 0 (a/b) and 1 (a_b)".
std::string classesSaid(const ClassNames& names, const std::vector<std::uint32_t>& labels) {
    // Indexes the names directly, so each label must be below `names.names.size()`, as those from
    // `classesOfWord` are.
    std::string said = "classes ";
    for (std::size_t k = 0; k < labels.size(); ++k)
        said += std::string(k == 0                   ? ""
                            : k + 1 == labels.size() ? " and "
                                                     : ", ") +
                std::to_string(labels[k]) + " (" + names.names[labels[k]] + ")";
    return said;
}

}  // namespace

// Digits are read as a label number unless `asName` is set; any other word must match exactly one
// class. `names` may be null, which leaves `matched` empty, so it is dereferenced only when there
// are matches.
ClassWord classOfWord(std::string_view word, const ClassNames* names, bool asName) {
    const std::vector<std::uint32_t> matched =
        names ? names->classesOfWord(word) : std::vector<std::uint32_t>{};
    const std::string quoted = "\"" + std::string(word) + "\"";
    if (!asName && digitsOnly(word)) {
        // The number is not held to 255 here: "300" comes back as label 300.
        const std::uint64_t number = wholeNumber<std::uint64_t>(word).value_or(UINT64_MAX);
        // A class whose name is its own number is no conflict: in the digits list "7" is class 7
        // either way. If class 3 is named "7", the word has two readings and is refused.
        for (const std::uint32_t label : matched)
            if (label != number)
                return {WordReading::TwoReadings, number,
                        quoted + " reads two ways: as label " + std::string(word) +
                            " and as the name of class " + std::to_string(label) +
                            "; without --names every number is a label number"};
        return {WordReading::Label, number, {}};
    }
    if (matched.size() > 1)
        return {WordReading::Ambiguous, 0,
                quoted + " matches the names of " + classesSaid(*names, matched) +
                    ", so it names neither; give the class by its number"};
    if (matched.empty()) return {};
    return {WordReading::Label, matched.front(), {}};
}

Result<ClassNames> parseClassNames(std::string_view text) {
    ClassNames out;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
    // Labels are bytes: a line past the 256th can name no class.
    const std::vector<std::string_view> lines = linesOf(text, 256);
    if (lines.size() > 256)
        return {Outcome::Problems, "has more than 256 lines; labels are 0 to 255"};
    // The whole text is judged before any line is used: a single line that is not two numbers
    // makes every line a name, even one like "0 48". An empty text is no mapping and yields no
    // names.
    bool mapping = !lines.empty();
    for (const std::string_view line : lines) mapping = mapping && mappingLine(line).has_value();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string where = "line " + std::to_string(k + 1) + ": ";
        if (mapping) {
            // Dereferenced without a test, since `mapping` holds only if every line parsed above.
            const auto [label, code] = *mappingLine(lines[k]);
            if (std::string why = mappedName(label, code, out.names); !why.empty())
                return {Outcome::Problems, where + why};
            continue;
        }
        if (const auto control = controlByte(lines[k])) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", *control);
            return {Outcome::Problems, where + "the name holds the control byte " + byte +
                                           "; a name is text, without tabs or line ends"};
        }
        // The line's position is its label, so a blank line between others is kept as an empty
        // name: "cat", "", "dog" names classes 0 and 2.
        out.names.emplace_back(lines[k]);
    }
    return out;
}

std::optional<std::vector<std::string>> builtInClassNames(std::string_view source) {
    if (source == "digits")
        return std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (source == "fashion-mnist")
        return std::vector<std::string>{"T-shirt/top", "Trouser",   "Pullover", "Dress",
                                        "Coat",        "Sandal",    "Shirt",    "Sneaker",
                                        "Bag",         "Ankle boot"};
    return std::nullopt;
}

std::string builtInListNames() {
    std::string said;
    for (const char* name : kBuiltInLists) said += (said.empty() ? "" : ", ") + std::string(name);
    return said;
}

std::optional<std::string> shadowedFile(const std::string& source) {
    std::error_code error;
    // With the error code, `exists` reports a failure as false instead of throwing, so a path that
    // can't be examined gives no notice.
    if (!builtInClassNames(source) || !std::filesystem::exists(source, error)) return std::nullopt;
    return "--names " + source + " is the built-in list; for the \"" + source +
           "\" in this folder, give it as ./" + source;
}

Result<ClassNames> readClassNames(const std::string& source) {
    // A built-in name wins over a file so called; "./digits" is not equal to "digits" and is read
    // as a file.
    if (auto builtIn = builtInClassNames(source)) return ClassNames{std::move(*builtIn)};
    const Result<std::string> text = readWholeText(source, kMaxClassNamesFile);
    if (!text.ok()) {
        Result<void> r = text.error();
        std::error_code error;
        // `symlink_status` doesn't follow a link, so a link to a missing file counts as there, and
        // the built-in lists are mentioned only when nothing has that name.
        if (!std::filesystem::exists(std::filesystem::symlink_status(source, error)))
            r.message += "; nor is it a built-in list of names: those are " + builtInListNames();
        return r;
    }
    Result<ClassNames> names = parseClassNames(*text);
    // The parser's messages have no subject, such as "has more than 256 lines", so the quoted
    // source goes in front; the outcome is kept.
    if (!names.ok()) return {names.error().outcome, "\"" + source + "\" " + names.error().message};
    return names;
}

Result<ClassNames> namesOf(const std::optional<std::string>& source,
                           const std::optional<ClassNames>& read) {
    // Names already read are used before the source is looked at, and with neither the result has
    // no names.
    if (read || !source) return read.value_or(ClassNames{});
    return readClassNames(*source);
}

}  // namespace tesselo
