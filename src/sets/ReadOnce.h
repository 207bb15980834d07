// An input read once for everything a command takes from it: a set's images held, or a
// label file's labels, and in the same reading what the file is as stored (its size,
// compression, header and SHA-256), so that a report about the file reads it no second time.
#pragma once

#include "basics/Result.h"
#include "compressed/ByteSource.h"
#include "idx/IdxHeader.h"
#include "sets/HeldImages.h"

#include <cstdint>
#include <memory>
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

// A set opened for holding: its header read and checked, its images still to come, so that a
// command can check every input's header and counts before it reads any set whole.
class SetReading {
  public:
    // Opens the set at `path`: the refusals of openSearched.
    static Result<SetReading> open(const std::string& path);
    SetReading(SetReading&&) noexcept;
    SetReading& operator=(SetReading&&) noexcept;
    ~SetReading();

    const IdxHeader& header() const { return stream_->header(); }
    std::uint32_t count() const { return stream_->count(); }
    // Reads every image and the file to its end, as holdImages does; once.
    Result<HeldFile> hold();

    struct Digest;  // the hash of the file's bytes so far

  private:
    SetReading() = default;

    std::string path_;
    std::shared_ptr<Digest> digest_;
    std::unique_ptr<ImageStream> stream_;
    Compression compression_ = Compression::None;
    std::uint64_t fileSize_ = 0;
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
