// The header read word by word in the file's byte order, the data counted (or, for a plain
// file, measured), and each problem said in words.
#include "sets/FileFacts.h"

#include "basics/Text.h"
#include "idx/IdxHeader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

namespace tesselo {
namespace {

bool endsWith(std::string name, std::string_view suffix) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.size() >= suffix.size() && name.ends_with(suffix);
}

// The format of a file that is no IDX file, told by its first four bytes as stored; empty for
// none known. A file of another format read as IDX would say its first bytes declare
// dimensions by the hundred, which tells the user nothing.
std::string otherFormat(const IdxHeader& h) {
    std::array<std::uint8_t, 4> start{};
    for (std::size_t k = 0; k < 4; ++k) {
        const unsigned shift = h.SwapBytes ? 8 * (3 - k) : 8 * k;
        start[k] = static_cast<std::uint8_t>(h.Signature >> shift);
    }
    const struct {
        std::array<std::uint8_t, 4> start;
        const char* what;
    } known[] = {
        {{0x93, 'N', 'U', 'M'}, "a NumPy .npy file"},
        {{'P', 'K', 3, 4}, "a ZIP archive (NumPy's .npz files are ZIP archives)"},
        {{'P', 'K', 5, 6}, "an empty ZIP archive"},
        {{0x89, 'P', 'N', 'G'}, "a PNG picture"},
        {{0xFF, 0xD8, 0xFF, 0xE0}, "a JPEG picture"},
        {{0xFF, 0xD8, 0xFF, 0xE1}, "a JPEG picture"},
    };
    for (const auto& k : known)
        if (k.start == start) return k.what;
    return {};
}

// The header as the viewer's parser reads it, read to its end and no further; false (with
// a problem) when the file ends or the sizes stop being read first.
bool readHeader(ByteSource& source, FileFacts& f) {
    f.header = readIdxHeader(
        [&source](std::span<std::uint8_t> bytes) { return readFully(source, bytes); });
    const IdxHeader& h = f.header;
    if (!h.signatureRead()) {
        f.problems.push_back("the file ends inside its header: it holds " +
                             std::to_string(h.bytesSeen) +
                             " bytes, too few for the 4-byte magic word");
        return false;
    }
    if (const std::string other = otherFormat(h); !other.empty()) {
        f.problems.push_back("it is " + other +
                             ", not an IDX file: tesselo-cli reads IDX sets (images 0x803, "
                             "0x804 or 0x805, labels 0x801) plain or compressed; import makes "
                             "one from a folder of pictures");
        return false;
    }
    if (h.tooManyDimensions()) {
        f.problems.push_back("the magic word " + hexNumber(h.Signature) + " declares " +
                             std::to_string(h.numDims) + " dimensions; at most 6 are read");
        return false;
    }
    if (!h.sizesRead()) {
        f.problems.push_back("the file ends inside its header: it declares " +
                             std::to_string(h.numDims) + " dimensions but holds " +
                             std::to_string((h.bytesSeen - 4) / 4) + " sizes");
        return false;
    }
    return true;
}

// Announced items and the bytes of one, by the signature; problems for what the viewer
// would refuse.
void itemsOf(FileFacts& f, std::uint64_t& expected, bool& overflow) {
    const IdxHeader& h = f.header;
    const std::span<const std::uint32_t> dims = f.dimensions();
    expected = valueBytes(h.Signature);
    overflow = false;
    for (std::size_t k = 0; k < dims.size(); ++k) {
        if (dims[k] == 0)
            f.problems.push_back("dimension " + std::to_string(k) + " has a size of 0");
        if (!overflow && dims[k] != 0 && expected > UINT64_MAX / dims[k]) overflow = true;
        if (!overflow) expected *= dims[k];
    }
    if (overflow) {
        f.problems.push_back("the sizes multiply past 64 bits: the data cannot exist");
        return;
    }
    if (const auto labels = h.labelLayout()) {
        f.itemBytes = labels->labelBytes;
        f.announcedItems = labels->count;
        return;
    }
    if (h.Signature == kExtendedLabelSignature) {
        f.problems.push_back(
            "QMNIST's extended labels (0xC02) are rows of " +
            std::to_string(kExtendedLabelColumns) + " columns, 2 dimensions; this file has " +
            std::to_string(dims.size()) + " dimensions" +
            (dims.size() == 2 ? ", rows of " + std::to_string(dims[1]) + " columns" : ""));
        return;
    }
    if (!hasImageLayout(h.Signature)) {
        f.problems.push_back("unknown signature " + hexNumber(h.Signature) + " (" +
                             std::to_string(h.Signature) + "): not 0x801, 0x803, 0x804 or 0x805");
        return;
    }
    if (!h.result.ok()) {
        // The viewer's own reason for refusing the geometry; sizes of 0 are named above.
        if (!h.geometry.hasZeroSize())
            f.problems.push_back("the viewer refuses these sizes: " + h.result.message);
        return;
    }
    f.itemBytes = h.geometry.ImageSize;
    f.announcedItems = h.geometry.NumImages;
    f.viewerStreams = h.geometry.totalBytes() > kHeldLimit;
}

// The class counts of a label file, and its labels when asked for, chunk by chunk: a
// byte a label, or for extended labels a row of 32-bit integers, the class its first.
class LabelCounter {
  public:
    LabelCounter(FileFacts& f, const Inspection& how) : f_(f), how_(how) {
        f.classCounts.emplace();
        if (how.labels) how.labels->clear();
        if (how.rows) how.rows->clear();
    }

    void add(std::span<const std::uint8_t> chunk) {
        const std::uint64_t wanted = f_.announcedItems * f_.itemBytes;
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(chunk.size(), wanted - std::min(f_.dataBytes, wanted)));
        f_.dataBytes += chunk.size();
        if (!f_.isExtendedLabels()) {
            for (std::size_t i = 0; i < n; ++i) ++(*f_.classCounts)[chunk[i]];
            if (how_.labels)
                how_.labels->insert(how_.labels->end(), chunk.begin(), chunk.begin() + n);
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            row_[rowBytes_++] = chunk[i];
            if (rowBytes_ == row_.size()) takeRow();
        }
    }

  private:
    void takeRow() {
        rowBytes_ = 0;
        ExtendedLabelRow row{};
        for (std::uint32_t c = 0; c < kExtendedLabelColumns; ++c)
            row[c] = static_cast<std::int32_t>(
                headerWord(std::span(row_).subspan(4 * c).first<4>(), f_.swapBytes()));
        if (row[0] < 0 || row[0] > 255) {
            if (!classProblem_)
                f_.problems.push_back("row " + std::to_string(rows_) + " has the class " +
                                      std::to_string(row[0]) + ", past 0-255");
            classProblem_ = true;
        } else {
            ++(*f_.classCounts)[static_cast<std::size_t>(row[0])];
        }
        if (how_.labels) how_.labels->push_back(static_cast<std::uint8_t>(row[0]));
        if (how_.rows) how_.rows->push_back(row);
        ++rows_;
    }

    FileFacts& f_;
    const Inspection& how_;
    std::array<std::uint8_t, 4 * kExtendedLabelColumns> row_{};
    std::size_t rowBytes_ = 0;
    std::uint64_t rows_ = 0;
    bool classProblem_ = false;
};

// The source stands right after the header. True when the data was read.
bool measureData(ByteSource& source, const OpenedSource& opened, FileFacts& f,
                 const Inspection& how) {
    if (f.isLabels()) {  // the announced labels are counted by class, trailing bytes not
        LabelCounter counter(f, how);
        std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
        for (std::size_t n; (n = readFully(source, chunk)) > 0;)
            counter.add(std::span(chunk).first(n));
        return true;
    }
    if (opened.compression == Compression::None) {  // the data is never read
        const std::uint64_t header = f.headerBytes();
        f.dataBytes = opened.fileSize > header ? opened.fileSize - header : 0;
        return false;
    }
    if (!how.measureCompressedData) {
        f.expectedDataBytes.reset();  // not judged: nothing is known of the data's length
        return false;
    }
    f.dataBytes = source.skip(UINT64_MAX);
    return true;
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

Result<FileFacts> inspectFile(const std::string& path, const Inspection& how) {
    return inspectSource(openSource(path), path, how);
}

Result<FileFacts> inspectSource(OpenedSource opened, const std::string& path,
                                const Inspection& how) {
    if (!opened.source) return unreadable(path, opened.status.message);
    FileFacts f;
    f.file = path;
    f.compression = opened.compression;
    judgeName(f);
    ByteSource& source = *opened.source;
    bool dataRead = false;
    if (readHeader(source, f)) {
        std::uint64_t expected = 0;
        bool overflow = false;
        itemsOf(f, expected, overflow);
        if (!overflow && valueBytes(f.signature()) > 0) f.expectedDataBytes = expected;
        const bool wanted = !how.dataOnlyFor || f.announcedItems == *how.dataOnlyFor;
        if (!how.headerOnly && wanted) {
            dataRead = measureData(source, opened, f, how);
            judgeData(f);
        }
    }
    if (!source.status().ok()) return unreadable(path, source.status().message);
    f.warning = source.warning();
    if (how.source && !dataRead) *how.source = std::move(opened.source);
    return f;
}

}  // namespace tesselo
