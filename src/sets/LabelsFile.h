// Label files: reading a 0x801 file's labels (QMNIST's extended ones too), and the bytes of
// a new one.
#pragma once

#include "basics/Result.h"
#include "sets/FileFacts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

// The labels of a label file, plain or compressed: all that its header announces; of
// QMNIST's extended labels (0xC02), the classes of column 0, and their whole rows when
// `rows` is given (left empty for a 0x801 file). `swapBytes`, when given, gets the file's
// byte order.
Result readLabels(const std::string& path, std::vector<std::uint8_t>& labels,
                  bool* swapBytes = nullptr, std::vector<ExtendedLabelRow>* rows = nullptr);

// Problems, before any label is read, when the label file's header announces a count other
// than `images`, or is no label file's: a huge label file beside a small set is never read.
Result checkLabelCount(const std::string& path, std::uint64_t images);

// The labels of a set of `images` images, for the searches: the count checked from the
// header first, then read. Usage naming the file when it is not one label an image (labels
// of another set); Unreadable when it is no label file or its labels cannot be trusted.
Result readLabelsOf(const std::string& path, std::uint32_t images,
                    std::vector<std::uint8_t>& labels);

// The bytes of a 0x801 label file holding `labels`, in the given byte order.
std::vector<std::uint8_t> labelFileBytes(const std::vector<std::uint8_t>& labels, bool swapBytes);

// A label file whole, to be written again with some labels changed.
struct LabelFile {
    std::vector<std::uint8_t> labels;
    bool swapBytes = true;
    bool extended = false;               // QMNIST's 0xC02
    std::vector<ExtendedLabelRow> rows;  // of an extended file, its rows as read
};

Result readLabelFile(const std::string& path, LabelFile& file);

// The bytes of the file again, in its byte order and kind, with `labels` as its labels: of
// an extended file, column 0 of each row, the other columns as they were.
std::vector<std::uint8_t> labelFileBytes(const LabelFile& file);

// How many images the viewer shows of a set: its whole images.
Result countImages(const std::string& path, std::uint64_t& count);

}  // namespace tesselo
