// Choose, then copy the chosen images in order, passing over the rest.
#include "jobs/Subset.h"

#include "files/Outputs.h"
#include "jobs/ExportSteps.h"
#include "jobs/Transpose.h"
#include "sets/LabelsFile.h"

namespace tesselo {

// Copies the chosen images of a set into a new file, and their labels into a second one when asked
// for. The choice comes first, because the header written ahead of the pixels carries the number
// of chosen images. The pixels then run from copyChosen through the transposing wrapper into the
// output. Both files are committed only after everything is written, so an earlier error returns
// with neither committed.
Result writeSubset(const SubsetJob& job) {
    if (job.labelsOut && !job.labels)
        return {Outcome::Usage, "the chosen labels can only be written from the set's labels"};
    OutputPlan plan(job.force);
    plan.addOutput(job.out);
    if (job.labelsOut) plan.addOutput(*job.labelsOut);
    ChosenImages set;
    if (Result r = planAndChoose({job.images, job.labels, job.selection, job.names}, plan, set);
        !r.ok())
        return r;

    OutputFile images(job.out);
    images.write(headerFor(set.stream->header(), static_cast<std::uint32_t>(set.chosen.size()),
                           job.transpose));
    const auto write = transposing(
        job.transpose, set.stream->header().geometry,
        [&, bytesWritten = std::uint64_t{0}](std::span<const std::uint8_t> bytes) mutable {
            // Counted in bytes and divided down to whole images: at 784 bytes an image, 1600 bytes
            // tell 2.
            bytesWritten += bytes.size();
            tell(job.progress, bytesWritten / set.stream->imageBytes(), set.chosen.size());
            return images.write(bytes);
        });
    if (Result r = copyChosen(set, job.images, write); !r.ok()) return r;
    std::optional<OutputFile> labelFile;
    if (job.labelsOut) {
        std::vector<std::uint8_t> kept;
        set.chosen.forEach([&](std::uint32_t i) {
            kept.push_back(set.labels[i]);
            return true;
        });
        labelFile.emplace(*job.labelsOut);
        labelFile->write(labelFileBytes(kept, set.labelsSwapBytes));
    }
    if (Result r = images.commit(); !r.ok()) return r;
    if (labelFile)
        if (Result r = labelFile->commit(); !r.ok()) return r;
    return {Outcome::Done, std::to_string(set.chosen.size()) + " images written to " + job.out};
}

}  // namespace tesselo
