// The side file's name and its lines, split as the statistic and info readers expect.
#include "SideFile.h"

#include <fstream>
#include <iterator>

namespace tesselo {
namespace {

// Longest piece one read takes, line feed included.
constexpr std::size_t kPiece = 998;

std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

}  // namespace

std::string SideFileName(std::string_view dataFileName) {
    if (dataFileName.size() < 3) return {};
    std::string name(dataFileName);
    name.replace(name.size() - 3, 3, "txt");
    return name;
}

std::vector<std::string> splitTextLines(std::string_view raw) {
    const std::string text = withoutCarriageReturns(raw);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view piece = std::string_view(text).substr(pos, kPiece);
        const std::size_t feed = piece.find('\n');
        const bool endsLine = feed != std::string_view::npos;
        const std::size_t length = endsLine ? feed : piece.size();
        lines.emplace_back(text, pos, length);
        pos += length + (endsLine ? 1 : 0);
    }
    return lines;
}

void ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (std::string& line : splitTextLines(text)) lines.push_back(std::move(line));
}

}  // namespace tesselo
