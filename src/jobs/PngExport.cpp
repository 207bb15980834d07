// Images streamed one by one into PNG files in a temporary folder, written plainly and
// synced once, then the folder moved into place.
#include "jobs/Export.h"
#include "jobs/ExportSteps.h"

namespace tesselo {

Result exportPngFolder(const ExportJob& job, const PictureCodec& codec) {
    OutputPlan plan(job.force);
    plan.addOutput(job.out, OutputKind::ExportFolder);
    ChosenImages set;
    if (Result r = planAndChoose({job.images, job.labels, job.selection}, plan, set); !r.ok())
        return r;
    OutputFolder folder(job.out);
    if (Result r = folder.open(); !r.ok()) return r;

    ImageStream& stream = *set.stream;
    std::string manifest = "index,label,file\n";
    // Both buffers are declared outside the loop so that their memory can be reused from image to
    // image.
    std::vector<std::uint8_t> image(stream.imageBytes()), png;
    const ImageShape& shape = stream.header().geometry;
    {
        for (const std::uint32_t i : set.chosen) {
            // The stream is only moved forward, so the chosen indices must ascend: at position 4,
            // image 10 needs a skip of 6. A smaller index would wrap the unsigned difference to a
            // huge skip.
            stream.skipImages(i - stream.position());
            if (!stream.next(image)) return stream.readFailure(job.images);
            const std::string label = job.labels ? std::to_string(set.labels[i]) : "";
            // With labels, image 12 of class 7 becomes "7/12.png", otherwise "12.png". The index
            // keeps names distinct, and the manifest row for the unlabelled case reads
            // "12,,12.png".
            const std::string file = (job.labels ? label + "/" : "") + std::to_string(i) + ".png";
            std::string error;
            if (!codec.encodePng(image, shape, png, error))
                return {Outcome::Unwritable,
                        "cannot encode image " + std::to_string(i) + ": " + error};
            if (Result r = folder.write(file, png); !r.ok()) return r;
            manifest += std::to_string(i) + "," + label + "," + file + "\n";
        }
    }
    const std::span list(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size());
    if (Result r = folder.write("manifest.csv", list); !r.ok()) return r;
    // The commit comes after the pictures and the manifest; an error in any earlier step returns
    // without reaching it.
    if (Result r = folder.commit(); !r.ok()) return r;
    return {Outcome::Done, std::to_string(set.chosen.size()) + " pictures written to " + job.out};
}

}  // namespace tesselo
