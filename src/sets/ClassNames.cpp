// Line by line; a text whose every line is two whole numbers is an EMNIST mapping.
#include "sets/ClassNames.h"

#include "basics/Text.h"
#include "basics/TextLines.h"
#include "files/WholeFile.h"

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
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "<label> <code>", spaces or tabs between and around: the label and the character code, or
// nothing.
std::optional<std::pair<std::uint32_t, std::uint32_t>> mappingLine(std::string_view line) {
    line = trimmed(line);
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) return std::nullopt;
    const auto label = wholeNumber<std::uint32_t>(line.substr(0, space));
    const auto code = wholeNumber<std::uint32_t>(trimmed(line.substr(space)));
    if (!label || !code || *label > 255 || *code > 0x10FFFF) return std::nullopt;
    return std::pair{*label, *code};
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

const char* const kBuiltInLists[] = {"digits", "fashion-mnist"};

}  // namespace

std::optional<std::string> ClassNames::of(std::uint32_t label) const {
    if (label >= names.size() || names[label].empty()) return std::nullopt;
    return names[label];
}

std::optional<std::uint32_t> ClassNames::labelOf(std::string_view name) const {
    for (std::uint32_t k = 0; k < names.size(); ++k)
        if (!names[k].empty() && names[k] == name) return k;
    return std::nullopt;
}

std::optional<std::uint32_t> ClassNames::labelOfWord(std::string_view word) const {
    if (const auto label = labelOf(word)) return label;
    const std::string wanted = lowered(word);
    std::optional<std::uint32_t> found;
    for (std::uint32_t k = 0; k < names.size(); ++k) {
        if (names[k].empty()) continue;
        if (lowered(names[k]) != wanted && lowered(asFolderName(names[k])) != wanted) continue;
        if (found) return std::nullopt;  // two classes: the word names neither
        found = k;
    }
    return found;
}

std::string ClassNames::listed() const {
    std::string said;
    for (std::uint32_t k = 0; k < names.size(); ++k)
        if (!names[k].empty())
            said += (said.empty() ? "" : ", ") + std::to_string(k) + " " + names[k];
    return said.empty() ? "none is named" : said;
}

std::optional<std::uint32_t> ClassNames::labelOfFolder(std::string_view folder) const {
    if (const auto label = labelOf(folder)) return label;
    for (std::uint32_t k = 0; k < names.size(); ++k)
        if (!names[k].empty() && asFolderName(names[k]) == folder) return k;
    return std::nullopt;
}

std::string ClassNames::folderOf(std::uint32_t label) const {
    const std::string folder = asFolderName(of(label).value_or(""));
    return folder.empty() ? std::to_string(label) : folder;
}

std::optional<std::string> folderClash(const ClassNames& names) {
    const auto said = [&](std::uint32_t label) {
        const auto name = names.of(label);
        return "class " + std::to_string(label) + (name ? " (\"" + *name + "\")" : " (unnamed)");
    };
    std::map<std::string, std::uint32_t> taken;
    for (std::uint32_t label = 0; label < 256; ++label) {
        const std::string folder = names.folderOf(label);
        if (folder == "manifest.csv")
            return said(label) + " would have the folder \"manifest.csv\", the manifest's name";
        const auto [at, fresh] = taken.emplace(folder, label);
        if (!fresh)
            return said(at->second) + " and " + said(label) + " would share the folder \"" +
                   folder + "\"; give them names that differ as folder names";
    }
    return std::nullopt;
}

std::string asFolderName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    if (out == "." || out == "..") return {};
    return out;
}

std::string asCsvCell(std::string_view name) {
    std::string cell(name);
    for (char& c : cell)
        if (c == ',' || c == '\n' || c == '\r') c = '_';
    return cell;
}

Result parseClassNames(std::string_view text, ClassNames& out) {
    out.names.clear();
    // Labels are bytes: a line past the 256th can name no class.
    const std::vector<std::string_view> lines = linesOf(text, 256);
    if (lines.size() > 256)
        return {Outcome::Problems, "has more than 256 lines; labels are 0 to 255"};
    bool mapping = !lines.empty();
    for (const std::string_view line : lines) mapping = mapping && mappingLine(line).has_value();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!mapping) {
            out.names.emplace_back(lines[k]);
            continue;
        }
        const auto [label, code] = *mappingLine(lines[k]);
        // A line end or another control character would break the files names go into.
        if (code < 0x20 || code == 0x7F || (code >= 0xD800 && code <= 0xDFFF))
            return {Outcome::Problems, "line " + std::to_string(k + 1) + ": the code " +
                                           std::to_string(code) + " is no character of a name"};
        if (out.names.size() <= label) out.names.resize(label + 1);
        out.names[label].clear();
        appendUtf8(out.names[label], code);
    }
    return {};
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
    if (!builtInClassNames(source) || !std::filesystem::exists(source, error)) return std::nullopt;
    return "--names " + source + " is the built-in list; for the \"" + source +
           "\" in this folder, give it as ./" + source;
}

Result readClassNames(const std::string& source, ClassNames& names) {
    if (auto builtIn = builtInClassNames(source)) {
        names.names = std::move(*builtIn);
        return {};
    }
    std::string text;
    if (Result r = readWholeFile(source, text, kMaxClassNamesFile); !r.ok()) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(source, error)))
            r.message += "; nor is it a built-in list of names: those are " + builtInListNames();
        return r;
    }
    if (Result r = parseClassNames(text, names); !r.ok())
        return {r.outcome, "\"" + source + "\" " + r.message};
    return {};
}

}  // namespace tesselo
