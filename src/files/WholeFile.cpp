// Through InputFile, the one opener of outside files; the size is checked before reading.
#include "files/WholeFile.h"

#include "files/InputFile.h"

namespace tesselo {
namespace {

// Reads a file into a vector or a string by one shared path: open, hold the size against the cap,
// set aside that much memory, read, trim.
template <typename Bytes>
Result<Bytes> readWhole(const std::string& path, std::uint64_t cap) {
    Result<InputFile> file = InputFile::open(path);
    if (!file.ok()) return unreadable(path, file.error().message);
    const std::uint64_t size = file->size();
    // A file of exactly `cap` bytes is still read; a larger one is refused before memory is set
    // aside for it.
    if (size > cap)
        return {Outcome::Unreadable, "\"" + path + "\" is " + std::to_string(size) +
                                         " bytes, more than the " + std::to_string(cap) +
                                         " this reads"};
    Bytes bytes(static_cast<std::size_t>(size), {});
    const std::size_t got =
        file->read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    // Drops the zero filler past what the read delivered.
    bytes.resize(got);
    return bytes;
}

}  // namespace

Result<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::uint64_t cap) {
    return readWhole<std::vector<std::uint8_t>>(path, cap);
}

Result<std::string> readWholeText(const std::string& path, std::uint64_t cap) {
    return readWhole<std::string>(path, cap);
}

}  // namespace tesselo
