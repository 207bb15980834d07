// What a file holds, told from its header and the length of its data: the facts that
// `tesselo-cli info` prints and the problems that `check` lists. A plain file's data is
// not read (its length is the file's size); a compressed file is read through once, in
// constant memory. A label file (0x801) also gets the count of each class.
#pragma once

#include "basics/Result.h"
#include "compressed/ByteSource.h"
#include "idx/IdxHeader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesselo {

// A row of QMNIST's extended labels, the class in column 0.
using ExtendedLabelRow = std::array<std::int32_t, kExtendedLabelColumns>;

struct FileFacts {
    std::string file;
    Compression compression = Compression::None;
    IdxHeader header;                                // as parsed; its verdict is the viewer's
    std::uint64_t dataBytes = 0;                     // present after the header
    std::optional<std::uint64_t> expectedDataBytes;  // none when the sizes overflow 64 bits
    std::uint64_t announcedItems = 0;                // images, or labels of a label file
    std::uint64_t wholeItems = 0;                    // of those, how many the data holds whole
    std::uint64_t itemBytes = 0;                     // bytes of one image (1 for a label)
    std::optional<bool> viewerStreams;               // for a set the viewer opens: streamed or held
    std::optional<std::array<std::uint64_t, 256>> classCounts;  // label files
    std::vector<std::string> problems;                          // empty when the file is sound
    // A name that does not match the content (".gz" on a plain file, say) is a problem
    // `check` names, but the content is read all the same: the kind is told by content.
    std::optional<std::string> nameProblem;
    std::string warning;  // said, but no problem: an xz check that cannot be verified

    // Big-endian: the header words are stored swapped.
    bool swapBytes() const { return header.SwapBytes; }
    // 0 when the file does not hold its magic word.
    std::uint32_t signature() const { return header.Signature; }
    // The sizes once the header holds them all; none before.
    std::span<const std::uint32_t> dimensions() const {
        return header.sizesRead() ? header.sizes() : std::span<const std::uint32_t>{};
    }
    // What the header needs: 4 + 4 per dimension.
    std::uint64_t headerBytes() const { return header.headerLength(); }

    // A label file: 0x801, or QMNIST's extended labels.
    bool isLabels() const { return header.labelLayout().has_value(); }
    bool isExtendedLabels() const {
        const auto layout = header.labelLayout();
        return layout && layout->extended;
    }
    // The problems that make the content unusable: all but the name's.
    std::vector<std::string> contentProblems() const;
};

// How far an inspection reads, so that a command reads each input once.
struct Inspection {
    // Without it the data of a compressed file is not read, and its length not judged:
    // the command that copies it finds out as it reads.
    bool measureCompressedData = true;
    // A label file's labels (as many as its data holds), read in the same pass: for
    // extended labels the classes of column 0, and their rows when `rows` is given.
    std::vector<std::uint8_t>* labels = nullptr;
    std::vector<ExtendedLabelRow>* rows = nullptr;
    // Only the header: the counts it announces, before a byte of the data is read.
    bool headerOnly = false;
    // Only the header unless it announces this many items: a count that cannot be the one
    // wanted is told without reading the data (a huge label file beside a small set).
    std::optional<std::uint64_t> dataOnlyFor{};
    // When the data is not read (a plain file, or a compressed one not measured): the opened
    // source, standing right after the header, for the reader that goes on from there.
    std::unique_ptr<ByteSource>* source = nullptr;
};

// The facts of the file at `path`; a file that cannot be opened, or whose compressed data is
// damaged, is Unreadable, saying why.
Result<FileFacts> inspectFile(const std::string& path, const Inspection& how = {});
// The same for a file the caller opened (with openSource) to look at it first: the
// inspection goes on from the source it was given, so the file is opened once.
Result<FileFacts> inspectSource(OpenedSource opened, const std::string& path,
                                const Inspection& how = {});

}  // namespace tesselo
