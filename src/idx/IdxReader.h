// Reading an IDX file: the header, then the images into memory or the file kept open for
// streaming. The caller applies the result to the open set in its own order.
#pragma once

#include "basics/Result.h"
#include "idx/IdxHeader.h"
#include "idx/ImageSet.h"

#include <optional>
#include <string>

namespace tesselo {

struct IdxLoad {
    Result<void> opening;  // Unreadable, with what the user is told, when the file cannot be opened
    IdxHeader header;      // header.geometry.NumImages counts the whole images the file holds
    // Storage of an accepted set: either held bytes or the open file.
    std::optional<ImageBuffer> ImageData;
    InputFile StreamFile;
    bool Streaming = false;
    // Problems, with what the user is told, when the file ends before the images its header
    // announces; the whole images it holds are kept.
    Result<void> data;

    bool accepted() const { return opening.ok() && header.result.ok(); }
};

IdxLoad readIdxFile(const std::string& path);

// Puts the geometry of an accepted header into the set.
void applyGeometry(ImageSet& set, const Geometry& geometry);

// The header was accepted: records its dimensions, releases the previous set's storage and
// takes the new one.
void adoptStorage(ImageSet& set, IdxLoad& load);

}  // namespace tesselo
