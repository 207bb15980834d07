// montage's job: a contact sheet composed, encoded as PNG and written to its file, after the
// plan of its outputs; and what is said of it.
#pragma once

#include "basics/Result.h"
#include "sheets/Montage.h"
#include "sheets/SheetFile.h"

#include <optional>
#include <string>

namespace tesselo {

struct MontageFileJob {
    MontageJob sheet{};
    std::string out{};                       // the PNG to write
    std::optional<std::string> namesFile{};  // where `sheet.names` were read from, an input
    bool force = false;
};

// The montage drawn, once its file is in place.
Result<Montage> writeMontage(const MontageFileJob& job, const CanvasFor& canvasFor,
                             const PngEncoder& encode);

// The images drawn and the file, those left out for the sheet's limit, and the names that
// did not fit when most did not.
std::string montageSummary(const MontageFileJob& job, const Montage& montage);

}  // namespace tesselo
