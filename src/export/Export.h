// A set exported for other tools, in one of three forms: a folder of PNG pictures, one per
// image, named OUT/<label>/<index>.png with labels or OUT/<index>.png without, with
// OUT/manifest.csv ("index,label,file") that import reads back in the same order; a NumPy
// array file (.npy version 1.0, unsigned bytes) that numpy.load opens unchanged, of shape
// (N, H, W) for one plane and (N, C, H, W) otherwise, with labels its labels beside it as a
// 1-D array; or one NumPy .npz holding them. The folder and the .npy stream the chosen
// images; the .npz is made in memory.
#pragma once

#include "basics/Result.h"
#include "copies/PictureCodec.h"
#include "files/Progress.h"
#include "sets/ClassNames.h"
#include "sets/Selection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesselo {

struct ExportJob {
    std::string images{};
    std::string out{};
    std::optional<std::string> labels{};
    Selection selection{};
    bool force = false;  // replaces an earlier output of export, and nothing else
    // Class names: the PNG folders are named by them (characters no file name may hold
    // made "_"), and the manifest gains a name column.
    std::optional<std::string> names{};
    // The names of that file as the command read them (so it is read once); without them
    // the job reads the file.
    std::optional<ClassNames> namesRead{};
    bool transpose = false;  // each image's rows become columns (EMNIST's files)
    Progress progress{};     // images written of those chosen
};

// An existing folder is replaced (with `force`) only when it is exactly an earlier export.
Result<void> exportPngFolder(const ExportJob& job, const PictureCodec& codec);
Result<void> exportNpy(const ExportJob& job);
// One NumPy .npz (an uncompressed zip) holding images.npy, with labels labels.npy, and with
// names names.npy, that numpy.load opens; made in memory, so sets of more than 2 GB of images
// are refused.
Result<void> exportNpz(const ExportJob& job);

// The .npy header of unsigned bytes: magic, version 1.0, length, and the dictionary padded
// with spaces so that the data starts on a multiple of 64 bytes.
std::string npyHeader(const std::vector<std::uint64_t>& shape, const std::string& descr = "|u1");

// Class names as a .npy of one string a label ("" for an unnamed class) of dtype '<U{n}':
// n code points each (at least 1), little-endian UTF-32, shorter ones padded with zeros;
// bytes that are not UTF-8 become U+FFFD.
std::string npyStrings(const std::vector<std::string>& strings);

// Where `export --npy FILE --labels L` puts the labels: FILE with "-labels" before ".npy".
std::string npyLabelsName(const std::string& out);

}  // namespace tesselo
