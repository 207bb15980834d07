// Images streamed one by one into PNG files in a temporary folder, written plainly and
// synced once, then the folder moved into place.
#include "basics/Text.h"
#include "copies/ExportSteps.h"
#include "copies/Transpose.h"
#include "export/Export.h"
#include "files/ManifestCells.h"
#include "files/Outputs.h"
#include "sets/CsvFields.h"

#include <filesystem>

namespace tesselo {

Result exportPngFolder(const ExportJob& job, const PictureCodec& codec) {
    ClassNames names = job.namesRead.value_or(ClassNames{});
    if (job.names && !job.namesRead)
        if (Result r = readClassNames(*job.names, names); !r.ok()) return r;
    // Two classes in one folder could not be told apart again.
    if (job.names && job.labels)
        if (const auto clash = folderClash(names)) return {Outcome::Usage, *clash};
    OutputPlan plan(job.force);
    plan.addOutput(job.out, OutputKind::ExportFolder);
    ChosenImages set;
    if (Result r = planAndChoose({job.images, job.labels, job.selection, job.names}, plan, set);
        !r.ok())
        return r;
    OutputFolder folder(job.out);
    if (Result r = folder.open(); !r.ok()) return r;

    ImageStream& stream = *set.stream;
    std::vector<std::uint8_t> png;
    const ImageShape& stored = stream.header().geometry;
    const ImageShape shape = job.transpose ? transposedShape(stored) : stored;
    std::vector<std::uint8_t> turned;
    // The manifest goes out in pieces of a megabyte, so a long export holds no more.
    std::string manifest = std::string(job.names ? kNamedManifestHeader : kManifestHeader) + "\n";
    const auto flushManifest = [&] {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(manifest.data()),
                              manifest.size());
        Result r = folder.append("manifest.csv", bytes);
        manifest.clear();
        return r;
    };
    Result failed;
    std::uint64_t written = 0;
    // One picture from each image of a block read in one go.
    const auto pictures = [&](std::uint32_t first, std::span<const std::uint8_t> block) {
        const std::size_t size = stream.imageBytes();
        for (std::size_t k = 0; k * size < block.size(); ++k) {
            const auto i = static_cast<std::uint32_t>(first + k);
            const std::string label = job.labels ? std::to_string(set.labels[i]) : "";
            const auto name = job.labels ? names.of(set.labels[i]) : std::nullopt;
            const std::string file = (job.labels ? names.folderOf(set.labels[i]) + "/" : "") +
                                     std::to_string(i) + ".png";
            std::span<const std::uint8_t> image = block.subspan(k * size, size);
            if (job.transpose) {
                transposeImages(image, stored, turned);
                image = turned;
            }
            if (Result r = codec.encodePng(image, shape, png); !r.ok()) {
                failed = {r.outcome, "cannot encode image " + std::to_string(i) + ": " + r.message};
                return false;
            }
            if (failed = folder.write(file, png); !failed.ok()) return false;
            tell(job.progress, ++written, set.chosen.size());
            if (job.names)
                appendCsvRow(manifest, {std::to_string(i), label, name.value_or(""), file});
            else
                appendCsvRow(manifest, {std::to_string(i), label, file});
            if (manifest.size() >= (std::size_t{1} << 20) && !(failed = flushManifest()).ok())
                return false;
        }
        return true;
    };
    if (!stream.copyImages(set.chosen, pictures) && failed.ok())
        failed = stream.readFailure(job.images);
    if (!failed.ok()) return failed;
    if (Result r = flushManifest(); !r.ok()) return r;
    if (Result r = folder.commit(); !r.ok()) return r;
    return {Outcome::Done, counted(set.chosen.size(), "picture", "pictures") + " written to " +
                               job.out + ", their list to " +
                               (std::filesystem::path(job.out) / "manifest.csv").string()};
}

}  // namespace tesselo
