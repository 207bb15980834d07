// Images streamed one by one into PNG files in a temporary folder, written plainly and
// synced once, then the folder moved into place.
#include "basics/Text.h"
#include "copies/ExportSteps.h"
#include "copies/Transpose.h"
#include "csv/CsvFields.h"
#include "export/Export.h"
#include "files/ManifestCells.h"
#include "files/Outputs.h"

#include <filesystem>

namespace tesselo {

// Checks names and outputs first, then makes one pass over the chosen images, and finishes the
// manifest and folder last. The stream drives the pass by calling pictures with blocks of images,
// each of which becomes a PNG file and a manifest row. That callback can only return true or
// false, so it leaves the reason for a stop in failed, which is examined after the pass. The
// folder is committed only once all pictures and the last manifest rows are in it.
Result<void> exportPngFolder(const ExportJob& job, const PictureCodec& codec) {
    Result<ClassNames> read = namesOf(job.names, job.namesRead);
    if (!read.ok()) return read.error();
    const ClassNames names = std::move(*read);
    // Two classes in one folder could not be told apart again.
    if (job.names && job.labels)
        if (Result<void> r = eachOwnFolder(names); !r.ok()) return r;
    OutputPlan plan(job.force);
    plan.addOutput(job.out, OutputKind::ExportFolder);
    Result<ChosenImages> chosen =
        planAndChoose({job.images, job.labels, job.selection, job.names}, std::move(plan));
    if (!chosen.ok()) return chosen.error();
    ChosenImages& set = *chosen;
    OutputFolder folder(job.out);
    if (Result<void> r = folder.open(); !r.ok()) return r;

    ImageStream& stream = *set.stream;
    const ImageShape& stored = stream.header().geometry;
    const ImageShape shape = job.transpose ? transposedShape(stored) : stored;
    // Kept outside the callback so that one buffer serves every transposed image.
    std::vector<std::uint8_t> turned;
    // The manifest goes out in pieces of a megabyte, so a long export holds no more.
    std::string manifest = std::string(job.names ? kNamedManifestHeader : kManifestHeader) + "\n";
    // Empties the text even when the append fails; callers must check the result and stop, or
    // those rows would be missing.
    const auto flushManifest = [&] {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(manifest.data()),
                              manifest.size());
        Result<void> r = folder.append("manifest.csv", bytes);
        manifest.clear();
        return r;
    };
    Result<void> failed;
    std::uint64_t written = 0;
    // One picture from each image of a block read in one go.
    const auto pictures = [&](std::uint32_t first, std::span<const std::uint8_t> block) {
        const std::size_t size = stream.imageBytes();
        // Image numbers run on from first: a block of 2352 bytes with first 100 and 784-byte
        // images holds 100, 101 and 102.
        for (std::size_t k = 0; k * size < block.size(); ++k) {
            const auto i = static_cast<std::uint32_t>(first + k);
            const std::string label = job.labels ? std::to_string(set.labels[i]) : "";
            const auto name = job.labels ? names.of(set.labels[i]) : std::nullopt;
            const std::string file = (job.labels ? names.folderOf(set.labels[i]) + "/" : "") +
                                     std::to_string(i) + ".png";
            std::span<const std::uint8_t> image = block.subspan(k * size, size);
            if (job.transpose) {
                transposeImages(image, stored, turned);
                // The span now views turned, so it must be encoded before the next image
                // overwrites that buffer.
                image = turned;
            }
            const Result<std::vector<std::uint8_t>> png = codec.encodePng(image, shape);
            if (!png.ok()) {
                failed = {png.error().outcome,
                          "cannot encode image " + std::to_string(i) + ": " + png.error().message};
                return false;
            }
            if (failed = folder.write(file, *png); !failed.ok()) return false;
            tell(job.progress, ++written, set.chosen.size());
            // The columns must match the header chosen above; a class without a name gets an empty
            // cell.
            if (job.names)
                appendCsvRow(manifest, {std::to_string(i), label, name.value_or(""), file});
            else
                appendCsvRow(manifest, {std::to_string(i), label, file});
            // The flush runs, and failed is assigned, only once the text reaches 1048576 bytes;
            // shorter text waits for later rows.
            if (manifest.size() >= (std::size_t{1} << 20) && !(failed = flushManifest()).ok())
                return false;
        }
        return true;
    };
    // An error already recorded by pictures is kept, as it names the image or step; the stream's
    // own error counts only without one.
    if (Result<void> r = stream.copyImages(set.chosen, pictures); !r.ok() && failed.ok())
        failed = r;
    if (!failed.ok()) return failed;
    // Writes the rows still held, or just the header line if no image was chosen; it has to
    // precede the commit.
    if (Result<void> r = flushManifest(); !r.ok()) return r;
    if (Result<void> r = folder.commit(); !r.ok()) return r;
    return {Outcome::Done, counted(set.chosen.size(), "picture", "pictures") + " written to " +
                               job.out + ", their list to " +
                               (std::filesystem::path(job.out) / "manifest.csv").string()};
}

}  // namespace tesselo
