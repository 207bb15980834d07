// The side file's name and its lines, split as the statistic and info readers expect.
#include "sidefiles/SideFile.h"

#include "files/InputFile.h"

#include <algorithm>
#include <span>

namespace tesselo {
namespace {

// Longest piece one read takes, line feed included.
constexpr std::size_t kPiece = 998;

// Only a carriage return directly before a line feed is dropped, so one elsewhere stays in the
// text: "a\r\r\n" comes out as "a\r\n".
std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

Result<void> tooLarge(const std::string& path) {
    return {Outcome::Problems,
            "\"" + path + "\" is larger than " + std::to_string(kMaxSideFileBytes >> 20) + " MB"};
}

}  // namespace

std::string SideFileName(std::string_view dataFileName) {
    // The cut goes by count and does not look for a dot, so the length test must come before
    // size() - 3, which would wrap around.
    if (dataFileName.size() < 3) return {};
    std::string name(dataFileName);
    name.replace(name.size() - 3, 3, "txt");
    return name;
}

std::vector<std::string> splitTextLines(std::string_view raw) {
    // Removing the carriage returns before cutting keeps them from counting towards the 998
    // characters of a piece.
    const std::string text = withoutCarriageReturns(raw);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // A line of 997 characters and its feed fill one piece. With 998 characters the feed falls
    // into the next piece, so the line gives two entries, the second empty.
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

Result<std::vector<std::string>> ReadTextLines(const std::string& path) {
    Result<InputFile> opening = InputFile::open(path);
    if (!opening.ok()) return unreadable(path, opening.error().message);
    InputFile& file = *opening;
    if (file.size() > kMaxSideFileBytes) return tooLarge(path);
    // One byte more than the limit tells a file that grew since its size was taken.
    std::string text(static_cast<std::size_t>(file.size()) + 1, '\0');
    std::size_t got =
        file.read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    // A short read ends the loop. A file that kept its size leaves the extra byte unused and never
    // gets here; a grown one fills the buffer, which doubles up to one byte past the limit.
    while (got == text.size() && text.size() <= kMaxSideFileBytes) {
        text.resize(std::min<std::uint64_t>(2 * text.size(), kMaxSideFileBytes + 1));
        got += file.read(
            std::span(reinterpret_cast<std::uint8_t*>(text.data()) + got, text.size() - got));
    }
    if (got > kMaxSideFileBytes) return tooLarge(path);
    // Cuts off the unused zero bytes, which would otherwise end up in the last line.
    text.resize(got);
    return splitTextLines(text);
}

}  // namespace tesselo
