// Parsing the selection options and applying them, in image order.
#include "sets/Selection.h"

#include <charconv>
#include <fstream>

namespace tesselo {
namespace {

std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Result problem(const std::string& text) {
    return {Outcome::Problems, text};
}

Result parseRange(const std::string& text, std::uint32_t count, std::uint64_t& from,
                  std::uint64_t& to) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return problem("--range " + text + ": expected A:B");
    const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
    const auto first = a.empty() ? std::optional<std::uint64_t>(0) : wholeNumber(a);
    const auto last = b.empty() ? std::optional<std::uint64_t>(count) : wholeNumber(b);
    if (!first || !last) return problem("--range " + text + ": A and B must be image numbers");
    if (*first > *last) return problem("--range " + text + ": A is past B");
    if (*last > count)
        return problem("--range " + text + " goes past the last image: the set has " +
                       std::to_string(count) + " images");
    from = *first;
    to = *last;
    return {};
}

Result parseClasses(const std::string& text, std::bitset<256>& classes) {
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto k = wholeNumber(std::string_view(text).substr(start, comma - start));
        if (!k || *k > 255) return problem("--class " + text + ": classes are numbers 0 to 255");
        classes.set(static_cast<std::size_t>(*k));
        start = comma + 1;
    }
    return {};
}

Result readNumbers(const std::string& path, std::uint32_t count, std::set<std::uint32_t>& out) {
    std::ifstream in(path);
    if (!in) return {Outcome::Unreadable, "cannot read \"" + path + "\""};
    std::string line;
    for (std::size_t n = 1; std::getline(in, line); ++n) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const auto i = wholeNumber(line);
        if (!i)
            return problem("\"" + path + "\", line " + std::to_string(n) + ": not an image number");
        if (*i >= count)
            return problem("\"" + path + "\", line " + std::to_string(n) + ": image " +
                           std::to_string(*i) + " is past the last image (" +
                           std::to_string(count) + " images)");
        out.insert(static_cast<std::uint32_t>(*i));
    }
    return {};
}

}  // namespace

Result chooseImages(const Selection& s, std::uint32_t count,
                    const std::vector<std::uint8_t>& labels, std::vector<std::uint32_t>& chosen) {
    std::uint64_t from = 0, to = count;
    if (s.range)
        if (Result r = parseRange(*s.range, count, from, to); r.outcome != Outcome::Done) return r;
    std::bitset<256> classes;
    if (s.classes) {
        if (labels.empty()) return problem("--class needs --labels: the classes are the labels");
        if (Result r = parseClasses(*s.classes, classes); r.outcome != Outcome::Done) return r;
    }
    std::set<std::uint32_t> keep, drop;
    if (s.indicesFile)
        if (Result r = readNumbers(*s.indicesFile, count, keep); r.outcome != Outcome::Done)
            return r;
    if (s.dropFile)
        if (Result r = readNumbers(*s.dropFile, count, drop); r.outcome != Outcome::Done) return r;
    chosen.clear();
    for (std::uint64_t i = from; i < to; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        if (s.classes && !classes.test(labels[n])) continue;
        if (s.indicesFile && !keep.contains(n)) continue;
        if (drop.contains(n)) continue;
        chosen.push_back(n);
    }
    return {};
}

}  // namespace tesselo
