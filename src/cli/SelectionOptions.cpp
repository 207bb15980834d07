// The selection options added to a parser and read back, as typed values, into a Selection.
#include "cli/SelectionOptions.h"

#include "cli/Cli.h"

#include <charconv>

namespace tesselo::cli {
namespace {

std::optional<std::uint64_t> wholeNumber(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "A:B", either side may be left out.
std::optional<ImageRange> parseRange(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    ImageRange range;
    const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
    if (!a.empty() && !(range.from = wholeNumber(a))) return std::nullopt;
    if (!b.empty() && !(range.to = wholeNumber(b))) return std::nullopt;
    return range;
}

// "K,..." of numbers 0 to 255.
std::optional<std::bitset<256>> parseClasses(const std::string& text) {
    std::bitset<256> classes;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto k = wholeNumber(text.substr(start, comma - start));
        if (!k || *k > 255) return std::nullopt;
        classes.set(static_cast<std::size_t>(*k));
        start = comma + 1;
    }
    return classes;
}

}  // namespace

void SelectionOptions::addTo(QCommandLineParser& parser) const {
    parser.addOption(range);
    parser.addOption(classes);
    if (!withIndices_) return;
    parser.addOption(indices);
    parser.addOption(drop);
}

std::optional<Selection> SelectionOptions::read(const QCommandLineParser& parser,
                                                std::string& error) const {
    Selection s;
    if (parser.isSet(range) && !(s.range = parseRange(parser.value(range).toStdString()))) {
        error = "--range " + parser.value(range).toStdString() + ": expected A:B, image numbers";
        return std::nullopt;
    }
    if (parser.isSet(classes) && !(s.classes = parseClasses(parser.value(classes).toStdString()))) {
        error = "--class " + parser.value(classes).toStdString() + ": classes are numbers 0 to 255";
        return std::nullopt;
    }
    if (!withIndices_) return s;
    if (parser.isSet(indices)) s.indicesFile = path(parser.value(indices));
    if (parser.isSet(drop)) s.dropFile = path(parser.value(drop));
    return s;
}

}  // namespace tesselo::cli
