// Line by line; a text whose every line is two whole numbers is an EMNIST mapping.
#include "sets/ClassNames.h"

#include "basics/Text.h"
#include "files/WholeFile.h"

#include <filesystem>
#include <map>

namespace tesselo {
namespace {

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// "<label> <code>": the label and the character code, or nothing.
std::optional<std::pair<std::uint32_t, std::uint32_t>> mappingLine(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto label = wholeNumber<std::uint32_t>(line.substr(0, space));
    const auto code = wholeNumber<std::uint32_t>(line.substr(space + 1));
    if (!label || !code || *label > 255 || *code > 0x10FFFF) return std::nullopt;
    return std::pair{*label, *code};
}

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

Result parseClassNames(std::string_view text, ClassNames& out) {
    out.names.clear();
    std::vector<std::string_view> lines = linesOf(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    bool mapping = !lines.empty();
    for (const std::string_view line : lines) mapping = mapping && mappingLine(line).has_value();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!mapping) {
            out.names.emplace_back(lines[k]);
            continue;
        }
        const auto [label, code] = *mappingLine(lines[k]);
        if (out.names.size() <= label) out.names.resize(label + 1);
        out.names[label].clear();
        appendUtf8(out.names[label], code);
    }
    if (out.names.size() > 256)
        return {Outcome::Problems,
                "names " + std::to_string(out.names.size()) + " classes; labels are 0 to 255"};
    return {};
}

Result readClassNames(const std::string& source, ClassNames& names) {
    std::error_code error;
    if (!std::filesystem::exists(source, error)) {
        if (source == "digits") {
            names.names = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
            return {};
        }
        if (source == "fashion-mnist") {
            names.names = {"T-shirt/top", "Trouser", "Pullover", "Dress", "Coat",
                           "Sandal",      "Shirt",   "Sneaker",  "Bag",   "Ankle boot"};
            return {};
        }
    }
    std::string text;
    if (Result r = readWholeFile(source, text); !r.ok()) return r;
    if (Result r = parseClassNames(text, names); !r.ok())
        return {r.outcome, "\"" + source + "\" " + r.message};
    return {};
}

}  // namespace tesselo
