// The command of odd: its inputs checked, IMAGES streamed to the finder twice from its file,
// and the findings written to each output asked for.
#include "odd/Odd.h"

#include "basics/Text.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "odd/OddFinder.h"
#include "odd/OddSheet.h"
#include "sets/ImageStream.h"
#include "sets/LabelsFile.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tesselo {
namespace {

// 16 MiB, the block size each pass asks of the stream.
constexpr std::uint64_t kBlockBytes = std::uint64_t{16} << 20;

// Runs before any file is opened or created. The plan is told of inputs as well as outputs, so its
// check has both to go by.
Result<void> planOutputs(const OddJob& job) {
    OutputPlan plan(job.force);
    plan.addInput(job.images);
    if (job.labels) plan.addInput(*job.labels);
    // A name of built-in class names is not a file, so it is no input to the plan.
    if (job.namesFile && !builtInClassNames(*job.namesFile)) plan.addInput(*job.namesFile);
    for (const auto& output : {job.csv, job.dropList, job.montage})
        if (output) plan.addOutput(*output);
    return plan.check();
}

// A set that is not whole (cut short, or going on past its images) cannot be measured.
Result<std::unique_ptr<ImageStream>> openImages(const std::string& path) {
    Result<std::unique_ptr<ImageStream>> stream = ImageStream::open(path);
    if (!stream.ok()) return asRefusal(stream.error(), Outcome::Unreadable);
    return stream;
}

// IMAGES again, for the next pass; it must still be the set the first pass read.
Result<std::unique_ptr<ImageStream>> reopenImages(const std::string& path, const IdxHeader& first) {
    Result<std::unique_ptr<ImageStream>> stream = openImages(path);
    if (!stream.ok()) return stream;
    const Geometry& a = first.geometry;
    const Geometry& b = (*stream)->header().geometry;
    // The finder's sums, measures and labels are sized from the first header; a set of another
    // shape or count would be indexed wrongly against them.
    if (a.NumImages == b.NumImages && a.ImageSize == b.ImageSize && a.SizeX == b.SizeX &&
        a.SizeY == b.SizeY && a.Channels == b.Channels)
        return stream;
    return unreadable(path, "the set changed while it was read");
}

// The set as the finder passes over it: the first pass reads on from the stream opened to
// check it, each later one opens the file anew, which must still hold the same set.
OddSet oddSetOf(const OddJob& job, std::unique_ptr<ImageStream> opened,
                std::vector<std::uint8_t> labels) {
    // Copied before the stream is moved away: the later passes compare the reopened file with it.
    const IdxHeader header = opened->header();
    // A lambda holding a unique_ptr could not be copied. Through the shared pointer it can, and
    // its copies share the one opened stream, which is therefore read by one pass only.
    auto first = std::make_shared<std::unique_ptr<ImageStream>>(std::move(opened));
    // The pass keeps a reference to `job`, so the job must outlive the set.
    return {.shape = header.geometry,
            .count = header.geometry.NumImages,
            .imageBytes = header.geometry.ImageSize,
            .pass = [&job, header, first](const ImagesBlock& block) -> Result<void> {
                // Moving the stream out leaves null behind, which is how the next call knows to
                // reopen the file. The stream taken closes with this call, its pass done.
                std::unique_ptr<ImageStream> stream = std::move(*first);
                if (!stream) {
                    Result<std::unique_ptr<ImageStream>> again = reopenImages(job.images, header);
                    if (!again.ok()) return again.error();
                    stream = std::move(*again);
                }
                return asRefusal(
                    stream->forEachBlock(kBlockBytes,
                                         [&](std::uint32_t at, auto bytes) { block(at, bytes); }),
                    Outcome::Unreadable);
            },
            .labels = std::move(labels)};
}

Result<std::vector<std::uint8_t>> labelsOf(const OddJob& job, const ImageStream& stream) {
    // No labels is an empty vector, which the finder takes as one class for the whole set.
    if (!job.labels) return std::vector<std::uint8_t>{};
    Result<std::vector<std::uint8_t>> labels = readLabelsOf(*job.labels, stream.count());
    // Refused as a usage error, not as an unreadable set: IMAGES has already been opened by now.
    if (!labels.ok()) return asRefusal(labels.error(), Outcome::Usage);
    return labels;
}

// The images of each check to draw, most telling first.
std::vector<OddCell> cellsToDraw(const std::vector<Flag>& flags, std::uint32_t perCheck) {
    std::vector<OddCell> cells;
    // Cells are grouped by check in this order, and the limit applies to each check apart. An
    // image flagged by two checks can have a cell under both.
    for (const Check check : kAllChecks) {
        const std::vector<Flag> of = mostTelling(flags, check);
        for (std::size_t k = 0; k < std::min<std::size_t>(of.size(), perCheck); ++k)
            cells.push_back({of[k].index, check});
    }
    return cells;
}

// The images `wanted` (ascending, each once), read anew from IMAGES.
Result<std::vector<std::uint8_t>> fetchImages(const OddJob& job, const IdxHeader& header,
                                              const std::vector<std::uint32_t>& wanted) {
    const Result<std::unique_ptr<ImageStream>> reopened = reopenImages(job.images, header);
    if (!reopened.ok()) return reopened.error();
    return imagesAt(**reopened, wanted);
}

// The options and the layout worked out from them, kept together so that the sheet is drawn with
// the layout that was checked before the passes.
struct SheetPlan {
    DisplayOptions options;
    OddLayout layout;
};

// The montage as a PNG file's bytes: the cells drawn of those asked for, and those left out
// past the sheet's size.
struct Drawn {
    std::vector<std::uint8_t> png;
    std::uint32_t drawn = 0;
    std::uint32_t leftOut = 0;
};

// Chooses the cells, cuts them to what the layout holds, reads their images in one further pass,
// then draws and encodes. Any failure to read or encode ends it without a PNG.
Result<Drawn> drawMontage(const OddJob& job, const IdxHeader& header,
                          const std::vector<std::uint8_t>& labels, const SheetPlan& plan,
                          const std::vector<Flag>& flags, const CanvasFor& canvasFor,
                          const PngEncoder& encode) {
    const std::vector<OddCell> asked = cellsToDraw(flags, job.count);
    // A view of the first cells of `asked`, which must therefore stay alive and unchanged until
    // the sheet is drawn. Cutting from the end drops the last checks' cells first.
    const std::span<const OddCell> cells(asked.data(), oddCellsThatFit(asked, plan.layout));
    std::vector<std::uint32_t> wanted;
    for (const OddCell& cell : cells) wanted.push_back(cell.index);
    // unique removes only neighbours that are equal, so the sort must come first: cells of images
    // 7, 3 and 7 read 3 and 7. imagesAt and the binary search below both count on this order.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const Result<std::vector<std::uint8_t>> read = fetchImages(job, header, wanted);
    if (!read.ok()) return read.error();
    const std::vector<std::uint8_t>& fetched = *read;
    const std::size_t size = header.geometry.ImageSize;
    const OddSheetJob sheetJob{
        .shape = header.geometry,
        .cells = cells,
        .image = [&](std::uint32_t i) -> std::span<const std::uint8_t> {
            // An image's place in `wanted` is its place in the bytes fetched: with 3, 7 and 12
            // wanted and 784 bytes an image, image 7 is at place 1 and starts at byte 784. The
            // number must be one of those wanted.
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), i) - wanted.begin();
            return std::span(fetched).subspan(static_cast<std::size_t>(at) * size, size);
        },
        .labels = labels,
        .names = job.names,
        .options = plan.options,
        .layout = plan.layout};
    const OddSheet sheet = drawOddSheet(sheetJob, canvasFor);
    Result<std::vector<std::uint8_t>> png = encode(sheet.sheet);
    if (!png.ok()) return png.error();
    // Counted from the cells asked for, not from those kept, so the ones cut above are among those
    // left out.
    return Drawn{std::move(*png), sheet.drawn,
                 static_cast<std::uint32_t>(asked.size() - sheet.drawn)};
}

// Reads, say, " (12 drawn, 3 left out past 8192 pixels)"; the second part appears only when
// something was left out.
std::string drawnText(const OddFindings& findings) {
    std::string text = " (" + std::to_string(findings.drawn) + " drawn";
    if (findings.leftOut > 0)
        text += ", " + std::to_string(findings.leftOut) + " left out past 8192 pixels";
    return text + ")";
}

}  // namespace

// The order matters: whatever can be refused cheaply is refused before the outputs are added, the
// flags are complete before any output is written, and nothing is committed until every output has
// its content.
Result<OddFindings> findOdd(const OddJob& job, const CanvasFor& canvasFor,
                            const PngEncoder& encode) {
    if (Result<void> r = planOutputs(job); !r.ok()) return r;
    Result<std::unique_ptr<ImageStream>> opened = openImages(job.images);
    if (!opened.ok()) return opened.error();
    // Good only until the first pass, which takes the stream over and destroys it; what is needed
    // later is in the copied `header`.
    const ImageStream& stream = **opened;
    const IdxHeader header = stream.header();
    Result<std::vector<std::uint8_t>> labels = labelsOf(job, stream);
    if (!labels.ok()) return labels.error();
    const OddSet set = oddSetOf(job, std::move(*opened), std::move(*labels));
    // flagOdd checks this again, but here a set too large to hold is refused before any output is
    // begun.
    if (Result<void> r = oddFits(set); !r.ok()) return r;
    SheetPlan sheet{.options = job.options, .layout = {}};
    // Follows the labels actually read, whatever the job's options say.
    sheet.options.statistic = !set.labels.empty();
    if (job.montage) {
        // The text is measured for the highest image number, count - 1; the max keeps an empty set
        // from wrapping to the largest 32-bit number.
        const Result<OddLayout> layout = oddLayoutOf(
            header.geometry, sheet.options, oddTextWidth(std::max(set.count, 1u) - 1, canvasFor));
        if (!layout.ok()) return layout.error();
        sheet.layout = *layout;
    }
    // Each output's temporary stands from here, so that a stopped run is seen to leave none.
    CommandOutputs outputs(job.force);
    // A null pointer stands for an output not asked for, and is what the blocks below test.
    const auto add = [&](const std::optional<std::string>& path) {
        return path ? &outputs.add(*path) : nullptr;
    };
    OutputFile *csv = add(job.csv), *dropList = add(job.dropList), *montage = add(job.montage);

    Result<OddFindings> measured = flagOdd(set, job.progress);
    if (!measured.ok()) return measured.error();
    // A reference into `measured`, so the montage's counts and the written paths set below go into
    // the result itself.
    OddFindings& findings = *measured;

    if (csv) {
        writeOddCsv(findings.flags, textTo(*csv));
        outputs.say(*job.csv, "flags written to " + *job.csv);
    }
    if (dropList) {
        // Relies on flagOdd having sorted the flags by image: an image's flags are neighbours, and
        // its number is written once.
        writeOddDropList(findings.flags, textTo(*dropList));
        outputs.say(*job.dropList, counted(findings.flagged, "image", "images") +
                                       " to drop written to " + *job.dropList);
    }
    if (montage) {
        const Result<Drawn> drawn =
            drawMontage(job, header, set.labels, sheet, findings.flags, canvasFor, encode);
        if (!drawn.ok()) return drawn.error();
        montage->write(drawn->png);
        // Set before the message, since drawnText reads both counts from the findings.
        findings.drawn = drawn->drawn;
        findings.leftOut = drawn->leftOut;
        outputs.say(*job.montage, "montage written to " + *job.montage + drawnText(findings));
    }
    // Each earlier return skips this, so a failed run moves no output into place.
    Result<std::vector<std::string>> written = outputs.commit();
    if (!written.ok()) return written.error();
    findings.written = std::move(*written);
    // `findings` is a reference, so a plain return would copy the flags and the class sums.
    return std::move(findings);
}

}  // namespace tesselo
