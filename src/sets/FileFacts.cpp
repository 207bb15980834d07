// The header read word by word in the file's byte order, the data counted (or, for a plain
// file, measured), and each problem said in words.
#include "sets/FileFacts.h"

#include "idx/ByteOrder.h"
#include "idx/IdxHeader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tesselo {
namespace {

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

bool endsWith(std::string name, std::string_view suffix) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.size() >= suffix.size() && name.ends_with(suffix);
}

// Reads the magic word and the sizes; false (with a problem) when the file ends first.
bool readHeader(ByteSource& source, FileFacts& f) {
    std::array<std::uint8_t, 4> word{};
    const std::size_t got = readFully(source, word);
    f.headerBytes = 4;
    if (got < 4) {
        f.problems.push_back("the file ends inside its header: it holds " + std::to_string(got) +
                             " bytes, too few for the 4-byte magic word");
        return false;
    }
    f.bigEndian = isBigEndianStart(word[0]);
    f.signature = loadWord(word);
    FixByteOrder(f.signature, f.bigEndian);
    const std::uint32_t dims = f.signature & 0xFF;
    f.headerBytes = 4 + 4ull * dims;
    if (dims > kMaxDims) {
        f.problems.push_back("the magic word " + hex(f.signature) + " declares " +
                             std::to_string(dims) + " dimensions; at most 6 are read");
        return false;
    }
    for (std::uint32_t k = 0; k < dims; ++k) {
        if (readFully(source, word) < 4) {
            f.problems.push_back("the file ends inside its header: it declares " +
                                 std::to_string(dims) + " dimensions but holds " +
                                 std::to_string(k) + " sizes");
            return false;
        }
        std::uint32_t size = loadWord(word);
        FixByteOrder(size, f.bigEndian);
        f.dimensions.push_back(size);
    }
    return true;
}

// Bytes of one value of the IDX data type in the magic word's second byte; 0 for a type
// the format does not have.
std::uint64_t valueBytes(std::uint32_t signature) {
    switch ((signature >> 8) & 0xFF) {
        case 0x08:  // unsigned byte
        case 0x09:  // signed byte
            return 1;
        case 0x0B:  // short
            return 2;
        case 0x0C:  // int
        case 0x0D:  // float
            return 4;
        case 0x0E:  // double
            return 8;
        default:
            return 0;
    }
}

// Announced items and the bytes of one, by the signature; problems for what the viewer
// would refuse.
void itemsOf(FileFacts& f, std::uint64_t& expected, bool& overflow) {
    expected = valueBytes(f.signature);
    overflow = false;
    for (std::size_t k = 0; k < f.dimensions.size(); ++k) {
        if (f.dimensions[k] == 0)
            f.problems.push_back("dimension " + std::to_string(k) + " has a size of 0");
        if (!overflow && f.dimensions[k] != 0 && expected > UINT64_MAX / f.dimensions[k])
            overflow = true;
        if (!overflow) expected *= f.dimensions[k];
    }
    if (overflow) {
        f.problems.push_back("the sizes multiply past 64 bits: the data cannot exist");
        return;
    }
    if (f.isLabels()) {
        f.itemBytes = 1;
        f.announcedItems = f.dimensions.empty() ? 0 : f.dimensions[0];
        return;
    }
    if (f.signature < 0x803 || f.signature > 0x805) {
        f.problems.push_back("unknown signature " + hex(f.signature) + " (" +
                             std::to_string(f.signature) + "): not 0x801, 0x803, 0x804 or 0x805");
        return;
    }
    // The viewer's own rules for the geometry, fed the header in big-endian order.
    std::array<std::uint8_t, kMaxHeaderBytes> header{};
    std::uint32_t word = f.signature;
    FixByteOrder(word, true);  // written big-endian, which parseIdxHeader tells by byte 0
    std::memcpy(header.data(), &word, 4);
    for (std::size_t k = 0; k < f.dimensions.size(); ++k) {
        std::uint32_t size = f.dimensions[k];
        FixByteOrder(size, true);
        std::memcpy(header.data() + 4 + 4 * k, &size, 4);
    }
    const IdxHeader h = parseIdxHeader(std::span(header).first(f.headerBytes));
    if (h.verdict != HeaderVerdict::Accepted) {
        if (!h.problem.empty() && h.problem.find("size of 0") == std::string::npos)
            f.problems.push_back("the viewer refuses these sizes: " + h.problem);
        return;
    }
    f.itemBytes = h.geometry.ImageSize;
    f.announcedItems = h.geometry.NumImages;
    f.viewerStreams = h.geometry.totalBytes() > kHeldLimit;
}

void measureData(ByteSource& source, const OpenedSource& opened, FileFacts& f) {
    if (f.isLabels()) {  // the announced labels are counted by class, trailing bytes not
        f.classCounts.emplace();
        std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
        for (std::size_t n; (n = readFully(source, chunk)) > 0;) {
            for (std::size_t i = 0; i < n && f.dataBytes + i < f.announcedItems; ++i)
                ++(*f.classCounts)[chunk[i]];
            f.dataBytes += n;
        }
        return;
    }
    if (opened.compression == Compression::None) {  // the data is never read
        f.dataBytes = opened.fileSize > f.headerBytes ? opened.fileSize - f.headerBytes : 0;
        return;
    }
    f.dataBytes = source.skip(UINT64_MAX);
}

void judgeData(FileFacts& f) {
    if (!f.expectedDataBytes) return;
    const std::uint64_t expected = *f.expectedDataBytes;
    if (f.itemBytes > 0) f.wholeItems = std::min(f.dataBytes / f.itemBytes, f.announcedItems);
    const std::string items = f.isLabels() ? "labels" : "images";
    const std::string wholeMissing =
        f.itemBytes == 0
            ? ""
            : " and " + std::to_string(f.announcedItems - f.wholeItems) + " whole " + items;
    if (f.dataBytes < expected)
        f.problems.push_back(
            "the data is shorter than announced: " + std::to_string(expected - f.dataBytes) +
            " bytes" + wholeMissing + " are missing");
    if (f.dataBytes > expected)
        f.problems.push_back(std::to_string(f.dataBytes - expected) +
                             " trailing bytes follow the announced data");
}

void judgeName(FileFacts& f) {
    const bool gz = endsWith(f.file, ".gz"), xz = endsWith(f.file, ".xz");
    if (f.compression == Compression::Gzip && !gz)
        f.nameProblem = "the content is gzip-compressed but the name does not end in .gz";
    if (f.compression == Compression::Xz && !xz)
        f.nameProblem = "the content is xz-compressed but the name does not end in .xz";
    if (f.compression == Compression::None && (gz || xz))
        f.nameProblem = "the name ends in ." + std::string(gz ? "gz" : "xz") +
                        " but the content is not compressed";
    if (f.nameProblem) f.problems.push_back(*f.nameProblem);
}

}  // namespace

std::vector<std::string> FileFacts::contentProblems() const {
    std::vector<std::string> out;
    for (const std::string& problem : problems)
        if (problem != nameProblem) out.push_back(problem);
    return out;
}

std::optional<FileFacts> inspectFile(const std::string& path, std::string& error) {
    OpenedSource opened = openSource(path);
    if (!opened.source) {
        error = opened.error;
        return std::nullopt;
    }
    FileFacts f;
    f.file = path;
    f.compression = opened.compression;
    judgeName(f);
    ByteSource& source = *opened.source;
    const bool whole = readHeader(source, f);
    if (whole) {
        std::uint64_t expected = 0;
        bool overflow = false;
        itemsOf(f, expected, overflow);
        if (!overflow && valueBytes(f.signature) > 0) f.expectedDataBytes = expected;
        measureData(source, opened, f);
        judgeData(f);
    }
    if (source.failed()) {
        error = source.error();
        return std::nullopt;
    }
    f.warning = source.warning();
    return f;
}

}  // namespace tesselo
