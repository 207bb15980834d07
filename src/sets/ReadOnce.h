// An input read once for everything a command takes from it: a set's images held, or a
// label file's labels, and in the same reading what the file is as stored (its size,
// compression, header and SHA-256), so that a report about the file reads it no second time.
#pragma once

#include "basics/Result.h"
#include "compressed/ByteSource.h"
#include "idx/IdxHeader.h"
#include "sets/HeldImages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesselo {

struct StoredFile {
    std::uint64_t size = 0;  // bytes as stored
    Compression compression = Compression::None;
    IdxHeader header;
    std::string sha256;  // of the bytes as stored, what sha256sum prints
};

struct HeldFile {
    HeldImages images;
    StoredFile stored;
};

// The set at `path` held, as holdImages holds it; the same refusals.
Result<HeldFile> holdImagesOnce(const std::string& path);

struct LabelsRead {
    std::vector<std::uint8_t> labels;
    StoredFile stored;
};

// The labels at `path` of a set of `images` images, as readLabelsOf reads them; the same
// refusals.
Result<LabelsRead> readLabelsOnce(const std::string& path, std::uint32_t images);

}  // namespace tesselo
