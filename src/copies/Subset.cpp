// Choose, then copy the chosen images in their order, and write what goes with them.
#include "copies/Subset.h"

#include "basics/Text.h"
#include "copies/ExportSteps.h"
#include "copies/Transpose.h"
#include "files/Outputs.h"
#include "sets/LabelsFile.h"

#include <utility>

namespace tesselo {
namespace {

// The chosen images' numbers, one a line, written a megabyte at a time.
void writeNumbers(const Choice& chosen, OutputFile& file) {
    std::string text;
    chosen.forEach([&](std::uint32_t i) {
        text += std::to_string(i) + '\n';
        // std::exchange hands the full text over and leaves an empty one to go on filling.
        if (text.size() >= (std::size_t{1} << 20)) file.write(std::exchange(text, {}));
        return true;
    });
    // What is left after the last full megabyte, or the whole list when it is shorter.
    file.write(text);
}

}  // namespace

// Every output is written first and committed together at the end, so a refused plan or a failed
// copy returns before commitOutputs is reached.
Result<void> writeSubset(const SubsetJob& job) {
    // Checked first, since set.labels is indexed below for each chosen image.
    if (job.labelsOut && !job.labels)
        return {Outcome::Usage, "the chosen labels can only be written from the set's labels"};
    OutputPlan plan(job.force);
    plan.addOutput(job.out);
    if (job.labelsOut) plan.addOutput(*job.labelsOut);
    if (job.indicesOut) plan.addOutput(*job.indicesOut);
    Result<ChosenImages> chosen =
        planAndChoose({job.images, job.labels, job.selection, job.names}, std::move(plan));
    if (!chosen.ok()) return chosen.error();
    // A reference into `chosen`, which has to outlive it and the writer below.
    ChosenImages& set = *chosen;

    OutputFile images(job.out, job.force);
    // The header goes first and already carries the final count: 100 images chosen from 60000 give
    // a header that says 100. The transpose flag has to match the one given to transposing(), or
    // header and pixels would disagree.
    images.write(set.stream->header()
                     .withCount(static_cast<std::uint32_t>(set.chosen.size()), job.transpose)
                     .bytes());
    // The writer holds references to `set`, `images` and `job`, so it must not be kept beyond this
    // call. Its running byte total is its own, and whole images are counted by division: with 784
    // bytes an image, 1568 bytes are 2 images.
    const auto write = transposing(
        job.transpose, set.stream->header().geometry,
        [&, bytesWritten = std::uint64_t{0}](std::span<const std::uint8_t> bytes) mutable {
            bytesWritten += bytes.size();
            tell(job.progress, bytesWritten / set.stream->imageBytes(), set.chosen.size());
            return images.write(bytes).ok();
        });
    if (Result<void> r = copyChosen(set, write); !r.ok()) return r;
    // Declared outside the ifs because pointers to them are handed to commitOutputs below; each
    // stays empty unless its output was asked for.
    std::optional<OutputFile> labelFile, numbers;
    if (job.labelsOut) {
        std::vector<std::uint8_t> kept;
        // Labels are gathered in the order forEach visits the images: 7 then 2 gives labels[7],
        // labels[2].
        set.chosen.forEach([&](std::uint32_t i) {
            kept.push_back(set.labels[i]);
            return true;
        });
        labelFile.emplace(*job.labelsOut, job.force);
        labelFile->write(labelFileBytes(kept, set.labelsHeader.SwapBytes));
    }
    if (job.indicesOut) writeNumbers(set.chosen, numbers.emplace(*job.indicesOut, job.force));
    std::vector<OutputFile*> outputs{&images};
    if (labelFile) outputs.push_back(&*labelFile);
    if (numbers) outputs.push_back(&*numbers);
    if (Result<void> r = commitOutputs(outputs); !r.ok()) return r;
    std::string said = counted(set.chosen.size(), "image", "images") + " written to " + job.out;
    if (labelFile) said += ", their labels to " + *job.labelsOut;
    if (numbers) said += ", their numbers in \"" + job.images + "\" to " + *job.indicesOut;
    // Lists given together: what each named, for a curator to tell them apart.
    if (set.chosen.listed().size() > 1)
        for (const Choice::Listed& list : set.chosen.listed())
            said += "\n\"" + list.file + "\" names " + counted(list.images, "image", "images");
    return {Outcome::Done, said};
}

}  // namespace tesselo
