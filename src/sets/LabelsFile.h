// Label files: reading a 0x801 file's labels (QMNIST's extended ones too), and the bytes of
// a new one.
#pragma once

#include "basics/Result.h"
#include "idx/IdxHeader.h"
#include "sets/FileFacts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// The labels of a set of `images` images, for the searches: the file is inspected once, and
// its data read only when its header announces that count. Usage naming the file when it is not one
// label an image (labels of another set); Unreadable when it is no label file or its labels cannot
// be trusted.
Result<std::vector<std::uint8_t>> readLabelsOf(const std::string& path, std::uint32_t images);
// The same from a file the caller opened, with the file's facts.
struct LabelsOf {
    std::vector<std::uint8_t> labels;
    FileFacts facts;
};
Result<LabelsOf> readLabelsOf(const std::string& path, OpenedSource opened, std::uint32_t images);

// The bytes of a 0x801 label file holding `labels`, in the given byte order.
std::vector<std::uint8_t> labelFileBytes(const std::vector<std::uint8_t>& labels, bool swapBytes);

// A label file whole, plain or compressed: all the labels its header announces; of QMNIST's
// extended labels (0xC02), the classes of column 0 and the whole rows (left empty for a
// 0x801 file). Read once, it is what a command hands on, or writes again with some labels
// changed.
struct LabelFile {
    IdxHeader header;  // as read: the file's kind and byte order
    std::vector<std::uint8_t> labels;
    std::vector<ExtendedLabelRow> rows;  // of an extended file, its rows as read

    bool swapBytes() const { return header.SwapBytes; }
    bool extended() const {  // QMNIST's 0xC02
        const auto layout = header.labelLayout();
        return layout && layout->extended;
    }
};

Result<LabelFile> readLabelFile(const std::string& path);

// The label file of a set of `images` images, inspected once: Problems, before any label is
// read, when its header announces another count (a huge label file beside a small set is
// never read) or it is no label file's.
Result<LabelFile> readLabelsFor(const std::string& path, std::uint64_t images);

// The bytes of the file again, in its byte order and kind, with `labels` as its labels: of
// an extended file, column 0 of each row, the other columns as they were.
std::vector<std::uint8_t> labelFileBytes(const LabelFile& file);

// How many images the viewer shows of a set: its whole images.
Result<std::uint64_t> countImages(const std::string& path);
// The same of the set at `path` as its inspection found it.
Result<std::uint64_t> countImages(const std::string& path, const Result<FileFacts>& facts);

}  // namespace tesselo
