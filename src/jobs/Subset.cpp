// Choose, then copy the chosen images in order, passing over the rest.
#include "jobs/Subset.h"

#include "idx/AtomicFile.h"
#include "sets/ChosenImages.h"
#include "sets/LabelsFile.h"

namespace tesselo {

Result writeSubset(const SubsetJob& job) {
    if (job.labelsOut && !job.labels)
        return {Outcome::Problems, "--labels-out needs --labels: which labels to write"};
    ChosenImages set;
    if (Result r = openChosen(job.images, job.labels, job.selection, set);
        r.outcome != Outcome::Done)
        return r;
    for (const auto& out : {std::optional<std::string>(job.out), job.labelsOut})
        if (out)
            if (Result r = refuseExisting(*out, job.force); r.outcome != Outcome::Done) return r;

    AtomicFile images(job.out, job.force);
    images.write(headerFor(set.stream->header(), static_cast<std::uint32_t>(set.chosen.size())));
    const auto write = [&images](std::span<const std::uint8_t> bytes) {
        return images.write(bytes);
    };
    if (Result r = copyChosen(set, job.images, write); r.outcome != Outcome::Done) return r;
    std::optional<AtomicFile> labelFile;
    if (job.labelsOut) {
        std::vector<std::uint8_t> kept;
        for (const std::uint32_t i : set.chosen) kept.push_back(set.labels[i]);
        labelFile.emplace(*job.labelsOut, job.force);
        labelFile->write(labelFileBytes(kept, set.labelsBigEndian));
    }
    if (!images.commit())
        return {Outcome::Unwritable, "cannot write \"" + job.out + "\": " + images.error()};
    if (labelFile && !labelFile->commit())
        return {Outcome::Unwritable,
                "cannot write \"" + *job.labelsOut + "\": " + labelFile->error()};
    return {Outcome::Done, std::to_string(set.chosen.size()) + " images written to " + job.out};
}

}  // namespace tesselo
