// Choose, then copy the chosen images in order, passing over the rest.
#include "Subset.h"

#include "AtomicFile.h"
#include "ImageStream.h"
#include "LabelsFile.h"

#include <filesystem>

namespace tesselo {
namespace {

// Looks at a link itself and not at its target, so a dangling link counts as existing. The error
// code keeps a failed lookup from throwing; such a failure counts as not existing.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

// Settles the selection and tests both output names before it opens either output. The images are
// then copied, the labels written, and only after that are the two files committed.
Result writeSubset(const SubsetJob& job) {
    if (job.labelsOut && !job.labels)
        return {Outcome::Problems, "--labels-out needs --labels: which labels to write"};
    std::unique_ptr<ImageStream> stream;
    if (Result r = ImageStream::open(job.images, stream); r.outcome != Outcome::Done) return r;
    std::vector<std::uint8_t> labels;
    bool labelsBig = true;
    if (job.labels) {
        // Keeps the byte order of the label file, so that the new label file is written in the
        // same one.
        if (Result r = readLabels(*job.labels, labels, &labelsBig); r.outcome != Outcome::Done)
            return r;
        if (labels.size() != stream->count())
            return {Outcome::Problems, "the label file holds " + std::to_string(labels.size()) +
                                           " labels, the image file " +
                                           std::to_string(stream->count()) + " images"};
    }
    std::vector<std::uint32_t> chosen;
    if (Result r = chooseImages(job.selection, stream->count(), labels, chosen);
        r.outcome != Outcome::Done)
        return r;
    // The copy of job.out is wrapped in an optional to share the loop with labelsOut, which is
    // skipped when not given.
    for (const auto& out : {std::optional<std::string>(job.out), job.labelsOut})
        if (out && !job.force && exists(*out))
            return {Outcome::Unwritable, "\"" + *out + "\" exists; --force replaces it"};

    AtomicFile images(job.out, job.force);
    // The header can go first because the number of chosen images is already known.
    images.write(headerFor(stream->header(), static_cast<std::uint32_t>(chosen.size())));
    try {
        const auto write = [&images](std::span<const std::uint8_t> bytes) {
            return images.write(bytes);
        };
        // False with a good output points to the source; a failed output is left for the commit to
        // report.
        if (!stream->copyImages(chosen, write) && images.ok())
            return {Outcome::Unreadable, "\"" + job.images + "\" changed while it was read"};
    } catch (const CorruptStream& corrupt) {
        return {Outcome::Unreadable, "cannot read \"" + job.images + "\": " + corrupt.what()};
    }
    // Declared outside the block so that the written file stays open until its commit below.
    std::optional<AtomicFile> labelFile;
    if (job.labelsOut) {
        std::vector<std::uint8_t> kept;
        // Follows the order of the chosen images, so label k belongs to image k: a choice of 4, 1
        // keeps labels[4], then labels[1]. The counts compared above keep these indexes in range.
        for (const std::uint32_t i : chosen) kept.push_back(labels[i]);
        labelFile.emplace(*job.labelsOut, job.force);
        labelFile->write(labelFileBytes(kept, labelsBig));
        if (!labelFile->ok())
            return {Outcome::Unwritable,
                    "cannot write \"" + *job.labelsOut + "\": " + labelFile->error()};
    }
    // The label file is complete by now, so a failure to write it has already returned with the
    // images uncommitted.
    if (!images.commit())
        return {Outcome::Unwritable, "cannot write \"" + job.out + "\": " + images.error()};
    if (labelFile && !labelFile->commit())
        return {Outcome::Unwritable,
                "cannot write \"" + *job.labelsOut + "\": " + labelFile->error()};
    return {Outcome::Done, std::to_string(chosen.size()) + " images written to " + job.out};
}

}  // namespace tesselo
