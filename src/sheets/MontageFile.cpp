// The plan comes first: an output that is an input, or that exists without --force, is
// refused before a single image is read.
#include "sheets/MontageFile.h"

#include "basics/Text.h"
#include "files/OutputPlan.h"

namespace tesselo {

// Makes a contact sheet, stores it as a PNG and words the outcome. writeMontage gives the plan its
// inputs and output, then composes, encodes, writes and commits, and a step that reports failure
// ends the job before the commit. montageSummary then needs the job and the montage that came of
// it.
Result<Montage> writeMontage(const MontageFileJob& job, const CanvasFor& canvasFor,
                             const PngEncoder& encode) {
    OutputPlan plan(job.force);
    plan.addInput(job.sheet.images);
    if (job.sheet.labels) plan.addInput(*job.sheet.labels);
    if (job.namesFile) plan.addInput(*job.namesFile);
    plan.addOutput(job.out);
    if (Result<void> r = plan.check(); !r.ok()) return r;
    Result<Montage> montage = composeMontage(job.sheet, canvasFor);
    if (!montage.ok()) return montage;
    OutputFile file(job.out, job.force);
    const Result<std::vector<std::uint8_t>> png = encode(montage->sheet);
    if (!png.ok()) return png.error();
    file.write(*png);
    if (Result<void> r = file.commit(); !r.ok()) return r;
    return montage;
}

std::string montageSummary(const MontageFileJob& job, const Montage& montage) {
    std::string said = counted(montage.drawn, "image", "images") + " drawn into " + job.out;
    if (montage.leftOut > 0)
        said += "; " + std::to_string(montage.leftOut) +
                " more were left out to stay within 8192 x 8192 pixels";
    // The same test by which composeMontage decides to look for a larger scale, so an empty
    // `namesFitFrom` here means that none was found, not that none was sought. Three names cut of
    // five are reported (6 > 5), two of four are not, nor is a sheet without names (0 > 0).
    if (2 * montage.namesCut > montage.named)
        said += "; " + std::to_string(montage.namesCut) + " of " +
                counted(montage.named, "name", "names") + " did not fit their cells at scale " +
                std::to_string(job.sheet.options.scale) +
                (montage.namesFitFrom
                     ? ": they fit from --scale " + std::to_string(*montage.namesFitFrom)
                     : ": the widest fit no scale up to 6");
    return said;
}

}  // namespace tesselo
