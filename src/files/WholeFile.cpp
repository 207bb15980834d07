// Through InputFile, the one opener of outside files; the size is checked before reading.
#include "files/WholeFile.h"

#include "files/InputFile.h"

namespace tesselo {
namespace {

template <typename Bytes>
Result readWhole(const std::string& path, Bytes& bytes, std::uint64_t cap) {
    InputFile file;
    if (Result r = InputFile::open(path, file); !r.ok()) return unreadable(path, r.message);
    const std::uint64_t size = file.size();
    if (size > cap)
        return {Outcome::Unreadable, "\"" + path + "\" is " + std::to_string(size) +
                                         " bytes, more than the " + std::to_string(cap) +
                                         " this reads"};
    bytes.resize(static_cast<std::size_t>(size));
    const std::size_t got =
        file.read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    bytes.resize(got);
    return {};
}

}  // namespace

Result readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t cap) {
    return readWhole(path, bytes, cap);
}

Result readWholeFile(const std::string& path, std::string& text, std::uint64_t cap) {
    return readWhole(path, text, cap);
}

}  // namespace tesselo
