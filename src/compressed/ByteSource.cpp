// Opening a file as a byte source: the first bytes tell plain, gzip or xz.
#include "compressed/ByteSource.h"

#include "compressed/GzipSource.h"
#include "compressed/XzSource.h"
#include "files/InputFile.h"

#include <array>
#include <vector>

namespace tesselo {
namespace {

// Opens a file as a stream of plain bytes, whatever its compression, by looking at its first bytes
// and choosing a matching source. Callers read through the ByteSource interface; plain files skip
// by seeking, while the general skip reads and discards. A source ends with a short read, and its
// status then tells a normal end from damage.
class PlainSource : public ByteSource {
  public:
    explicit PlainSource(InputFile file) : file_(std::move(file)) {}
    std::size_t read(std::span<std::uint8_t> bytes) override { return file_.read(bytes); }
    std::uint64_t skip(std::uint64_t count) override {
        const std::uint64_t size = file_.size(), at = file_.position();
        // Limits the move to what is left of the file, and to 0 when the position is already at or
        // past the end, where the unsigned subtraction would wrap.
        const std::uint64_t moved = std::min(count, size > at ? size - at : 0);
        for (std::uint64_t left = moved; left > 0;) {
            // Each step must fit 32 bits, so long moves are split into steps of at most 2^30
            // bytes: 2.5 GiB becomes 1, 1 and 0.5 GiB.
            const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 1u << 30));
            file_.seekForward(step);
            left -= step;
        }
        return moved;
    }

  private:
    InputFile file_;
};

}  // namespace

std::string_view compressionName(Compression compression) {
    switch (compression) {
        case Compression::Gzip:
            return "gzip";
        case Compression::Xz:
            return "xz";
        default:
            return "none";
    }
}

Compression detectCompression(std::span<const std::uint8_t> start) {
    constexpr std::array<std::uint8_t, 2> gzip{0x1F, 0x8B};
    constexpr std::array<std::uint8_t, 6> xz{0xFD, '7', 'z', 'X', 'Z', 0x00};
    // The size is tested first because std::equal would read past the end of a shorter start. A
    // file too short for a signature counts as uncompressed.
    if (start.size() >= gzip.size() && std::equal(gzip.begin(), gzip.end(), start.begin()))
        return Compression::Gzip;
    if (start.size() >= xz.size() && std::equal(xz.begin(), xz.end(), start.begin()))
        return Compression::Xz;
    return Compression::None;
}

OpenedSource openSource(const std::string& path) {
    return openSource(path, {});
}

OpenedSource openSource(const std::string& path,
                        std::function<void(std::span<const std::uint8_t>)> tap) {
    OpenedSource opened;
    Result<InputFile> opening = InputFile::open(path);
    if (!opening.ok()) {
        // The source stays null on this path, so callers must check it before reading.
        opened.status = opening.error();
        return opened;
    }
    InputFile file = std::move(opening).value();
    opened.fileSize = file.size();
    std::array<std::uint8_t, 6> start{};
    const std::size_t got = file.read(start);
    // Only the bytes actually read are examined; the zeros left in the array for a short file must
    // not take part in the match.
    opened.compression = detectCompression(std::span(start).first(got));
    // The signature belongs to the stream, so the decoder has to start at byte 0 again. The tap is
    // attached only after this, which keeps it from seeing the first bytes twice.
    file.seekStart();
    if (tap) file.tap(std::move(tap));
    switch (opened.compression) {
        case Compression::Gzip:
            opened.source = std::make_unique<GzipSource>(std::move(file));
            break;
        case Compression::Xz:
            opened.source = std::make_unique<XzSource>(std::move(file));
            break;
        default:
            opened.source = std::make_unique<PlainSource>(std::move(file));
    }
    return opened;
}

// Decides which error to report for a file whose content was refused. A compressed file is read to
// its end, and if that uncovers a stream error, the damage is reported in place of the refusal.
// Plain files and files that cannot be opened keep the refusal.
Result<void> refusalOrDamage(const std::string& path, const Result<void>& refusal) {
    OpenedSource opened = openSource(path);
    if (!opened.source || opened.compression == Compression::None) return refusal;
    std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
    // The data is thrown away; only the first short read matters, since it marks the end or an
    // error.
    while (readFully(*opened.source, chunk) == chunk.size()) {
    }
    const Result<void>& read = opened.source->status();
    return read.ok() ? refusal : unreadable(path, read.message);
}

// Repeats read until the buffer is full, because one call may give fewer bytes than asked for. A
// result below the buffer's size means that the source ended or failed.
std::size_t readFully(ByteSource& source, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = source.read(bytes.subspan(done));
        if (n == 0) break;
        done += n;
    }
    return done;
}

// The fallback for sources that cannot seek: it reads into a 64 KiB scratch buffer and returns how
// many bytes really went by, which is less than count when the source ends early.
std::uint64_t ByteSource::skip(std::uint64_t count) {
    ByteSource& source = *this;
    std::vector<std::uint8_t> scratch(std::size_t{1} << 16);
    std::uint64_t done = 0;
    while (done < count) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(scratch.size(), count - done));
        const std::size_t n = readFully(source, std::span(scratch).first(want));
        done += n;
        if (n < want) break;
    }
    return done;
}

}  // namespace tesselo
