// The file's bytes pass through a hash on their way to the reader: a compressed file's
// compressed bytes, each once. A reader that stops before the end (it never does for a sound
// file: the end is checked by reading past it) leaves the hash short, which is said.
#include "sets/ReadOnce.h"

#include "files/Sha256.h"
#include "sets/LabelsFile.h"

#include <memory>

namespace tesselo {

// Takes the images or labels out of a file and, from the same pass over its bytes, the file's size
// and hash as stored. openHashed() opens the file with a callback that feeds a Digest, the stream
// or label reader then pulls the bytes through it, and storedAs() uses the hash only after that
// reading is over. SetReading splits the work into open() and hold(), and its digest carries the
// hash from one to the other.
struct SetReading::Digest {
    Sha256 hash;
    std::uint64_t seen = 0;
};

namespace {

using Digest = SetReading::Digest;

OpenedSource openHashed(const std::string& path, const std::shared_ptr<Digest>& digest) {
    // The callback holds its own share of the digest, which therefore lives as long as the
    // callback does.
    return openSource(path, [digest](std::span<const std::uint8_t> bytes) {
        digest->hash.add(bytes);
        digest->seen += bytes.size();
    });
}

Result<StoredFile> storedAs(const std::string& path, const OpenedSource& opened, Digest& digest,
                            const IdxHeader& header) {
    // The hash stands for the file only if every stored byte went through it: 900 bytes seen of
    // 1,000 would give the hash of a part.
    if (digest.seen != opened.fileSize)
        return unreadable(path, "the file changed while it was read (" +
                                    std::to_string(digest.seen) + " bytes read of " +
                                    std::to_string(opened.fileSize) + ")");
    return StoredFile{.size = opened.fileSize,
                      .compression = opened.compression,
                      .header = header,
                      .sha256 = digest.hash.hex()};
}

}  // namespace

SetReading::SetReading(SetReading&&) noexcept = default;
SetReading& SetReading::operator=(SetReading&&) noexcept = default;
SetReading::~SetReading() = default;

Result<SetReading> SetReading::open(const std::string& path) {
    SetReading reading;
    reading.path_ = path;
    reading.digest_ = std::make_shared<Digest>();
    OpenedSource opened = openHashed(path, reading.digest_);
    // Noted before the opened source is moved into openSearched(), as hold() needs both values
    // later.
    reading.compression_ = opened.compression;
    reading.fileSize_ = opened.fileSize;
    Result<std::unique_ptr<ImageStream>> stream = openSearched(path, std::move(opened));
    if (!stream.ok()) return stream.error();
    reading.stream_ = std::move(*stream);
    return reading;
}

Result<HeldFile> SetReading::hold() {
    // Must come before storedAs(), because reading the images is what brings the digest to the
    // file's end.
    Result<HeldImages> held = holdImages(*stream_, path_);
    if (!held.ok()) return held.error();
    // Carries only the size and compression, which is all that storedAs() reads of it; the source
    // itself went to the stream.
    const OpenedSource facts{nullptr, compression_, {}, fileSize_};
    Result<StoredFile> stored = storedAs(path_, facts, *digest_, stream_->header());
    if (!stored.ok()) return stored.error();
    return HeldFile{std::move(*held), std::move(*stored)};
}

Result<HeldFile> holdImagesOnce(const std::string& path) {
    Result<SetReading> reading = SetReading::open(path);
    if (!reading.ok()) return reading.error();
    return reading->hold();
}

Result<LabelsRead> readLabelsOnce(const std::string& path, std::uint32_t images) {
    const auto digest = std::make_shared<Digest>();
    OpenedSource opened = openHashed(path, digest);
    // Copied before `opened` is moved into the reader.
    const OpenedSource facts{nullptr, opened.compression, {}, opened.fileSize};
    Result<LabelsOf> read = readLabelsOf(path, std::move(opened), images);
    if (!read.ok()) return read.error();
    Result<StoredFile> stored = storedAs(path, facts, *digest, read->facts.header);
    if (!stored.ok()) return stored.error();
    return LabelsRead{std::move(read->labels), std::move(*stored)};
}

}  // namespace tesselo
