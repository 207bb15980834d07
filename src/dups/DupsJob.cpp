// The first set is held and the second read block by block as it is searched; the pairs go
// to the reports asked for as they are found, and each report is written whole or not at
// all.
#include "dups/DupsJob.h"

#include "basics/Text.h"
#include "dups/DropList.h"
#include "dups/PairCsv.h"
#include "dups/PairReports.h"
#include "dups/PairSheet.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "labelling/SideFileRules.h"
#include "sets/LabelsFile.h"

#include <algorithm>
#include <memory>

namespace tesselo {
namespace {

// Labels are refused even with --force: they are not dups' to replace. Nor is a side file
// that cannot be read, since it cannot be told free of them.
Result<void> refuseLabelsSideFile(const DupsJob& job) {
    if (!job.sideFile) return {};
    const Result<void> free = sideFileFreeOfLabels(*job.sideFile);
    if (free.ok()) return {};
    const std::string why =
        free.outcome == Outcome::Problems
            ? free.message + "; --sidefile never replaces them"
            : free.message + "; --sidefile replaces only a side file it can read free of labels";
    return {Outcome::Unwritable,
            why +
                ", --force or not. dups --values-out FILE.csv writes each image's closest "
                "partner and RMS, and labels IMAGES LABELS --values FILE.csv writes them "
                "beside the labels"};
}

Result<void> planOutputs(const DupsJob& job) {
    OutputPlan plan(job.force);
    for (const auto& input : {std::optional(job.images), job.other, job.labels, job.otherLabels})
        if (input) plan.addInput(*input);
    // namesFile may name a built-in list of classes instead of a file, and then there is no input
    // file to add.
    if (job.namesFile && !builtInClassNames(*job.namesFile)) plan.addInput(*job.namesFile);
    for (const auto& output : {job.csv, job.montage, job.sideFile, job.valuesOut, job.dropList})
        if (output) plan.addOutput(*output);
    return plan.check();
}

// What the search and the reports read. The reports keep pointers into it, to the label vectors
// for instance, so it has to outlive them.
struct Sets {
    std::unique_ptr<ImageStream> other;  // read as it is searched
    HeldImages images;
    std::uint32_t secondCount = 0;  // of the second set, or again the first
    std::vector<std::uint8_t> labels, otherLabels;

    // An empty vector stands for labels not given and becomes the null pointer that PairCounts and
    // PairCsv test for. The pointer is into this object.
    const std::vector<std::uint8_t>* labelsGiven() const {
        return labels.empty() ? nullptr : &labels;
    }
    const std::vector<std::uint8_t>* otherLabelsGiven() const {
        return otherLabels.empty() ? nullptr : &otherLabels;
    }
};

// Both headers are checked before either set is read, and the label counts before the
// search.
Result<Sets> openSets(const DupsJob& job, OpenedSource images) {
    Sets sets;
    Result<std::unique_ptr<ImageStream>> opened = openSearched(job.images, std::move(images));
    if (!opened.ok()) return opened.error();
    // The first stream stays owned by `opened` and ends with this function; the second is moved
    // into Sets because the search still has to read from it.
    ImageStream& imagesStream = **opened;
    if (job.other) {
        Result<std::unique_ptr<ImageStream>> other = openSearched(*job.other);
        if (!other.ok()) return other.error();
        sets.other = std::move(*other);
        if (Result<void> r =
                sameImageSize(imagesStream.header(), job.images, sets.other->header(), *job.other);
            !r.ok())
            return r;
    }
    Result<HeldImages> held = holdImages(imagesStream, job.images);
    if (!held.ok()) return held.error();
    sets.images = std::move(*held);
    // b is a number in the second set, so its labels and the drop list are sized by this; within
    // one set b counts in the first.
    sets.secondCount = job.other ? sets.other->count() : sets.images.count;
    if (job.labels) {
        Result<std::vector<std::uint8_t>> labels = readLabelsOf(*job.labels, sets.images.count);
        if (!labels.ok()) return labels.error();
        sets.labels = std::move(*labels);
    }
    if (job.otherLabels) {
        Result<std::vector<std::uint8_t>> labels = readLabelsOf(*job.otherLabels, sets.secondCount);
        if (!labels.ok()) return labels.error();
        sets.otherLabels = std::move(*labels);
    }
    // Within one set b is an image of the first set too, so its label comes from the same list.
    // This replaces whatever was read from otherLabels above.
    if (!job.other) sets.otherLabels = sets.labels;
    return sets;
}

// The montage of the closest pairs as a PNG file's bytes.
Result<std::vector<std::uint8_t>> pairSheetPng(const DupsJob& job, const Sets& sets,
                                               const ClosestPairs& closest,
                                               const CanvasFor& canvasFor,
                                               const PngEncoder& encode) {
    PairSheetJob sheetJob{.images = &sets.images,
                          .labels = sets.labelsGiven(),
                          .otherLabels = sets.otherLabelsGiven(),
                          .names = job.names,
                          .options = job.options};
    HeldImages partners;
    // Both are filled in the same order, closest first, so partner k is the second image of pair
    // k. The job only points at `partners`, which must live until the sheet is drawn.
    closest.result(sheetJob.pairs, partners);
    sheetJob.partners = &partners;
    const Result<PairSheet> sheet = drawPairSheet(sheetJob, canvasFor);
    if (!sheet.ok()) return sheet.error();
    return encode(sheet->sheet);
}

// The reports asked for, fed by the search as it goes.
struct Reports {
    PairCounts counts;
    ClosestPairs closest;
    ClosestPartners partners;
    std::optional<DropList> drop;
    // Declared before `rows`, whose text goes to one of these files, so that it is destroyed after
    // it.
    CommandOutputs outputs;  // the CSV's from the search on, the others' when written
    std::optional<PairCsv> rows;
    // The sinks are addresses of this object's own members, so a Reports must not be copied or
    // moved once built. The counts are fed in every run, since the summary needs them.
    std::vector<PairSink*> sinks{&counts};

    // The closest pairs are limited to the rows the sheet has room for: with a count of 50 and
    // room for 30 the limit is 30, and no copies of farther partners are held for nothing.
    Reports(const DupsJob& job, const Sets& sets)
        : counts(sets.images.count, !job.other, sets.labelsGiven(), sets.otherLabelsGiven()),
          closest(std::min(job.count,
                           pairRowsThatFit(sets.images.shape, job.options, job.names != nullptr))),
          partners(sets.images.count, !job.other),
          outputs(job.force) {
        if (job.csv) {
            rows.emplace(textTo(outputs.add(*job.csv)), *job.csv, sets.images.imageBytes,
                         sets.labelsGiven(), sets.otherLabelsGiven(), job.names);
            sinks.push_back(&*rows);
        }
        if (job.montage) sinks.push_back(&closest);
        if (job.sideFile || job.valuesOut) sinks.push_back(&partners);
        // The images to drop are from the second set, or from the one set searched, hence
        // secondCount. emplace returns the value inside the optional, whose address stays put.
        if (job.dropList) sinks.push_back(&drop.emplace(sets.secondCount, !job.other));
    }
};

// Writes each report asked for, in the order the summary names them, and moves them into
// place together. The summary comes back with the files written.
Result<std::string> writeReports(const DupsJob& job, const Sets& sets, Reports& reports,
                                 const CanvasFor& canvasFor, const PngEncoder& encode,
                                 std::string said) {
    const auto output = [&](const std::string& path) -> OutputFile& {
        return reports.outputs.add(path);
    };
    // finish() has to come before the commit: the last rows are still in its buffer, and with a
    // second set in several blocks no pair has become a row until the runs are merged here.
    if (reports.rows) {
        if (Result<void> r = reports.rows->finish(); !r.ok()) return r;
        said += "\npairs written to " + *job.csv;
    }
    if (job.sideFile) {
        output(*job.sideFile).write(reports.partners.infoFile());
        said += "\ninfo side file written to " + *job.sideFile;
    }
    if (job.valuesOut) {
        output(*job.valuesOut).write(reports.partners.valuesCsv(sets.images.imageBytes));
        said += "\nclosest partners written to " + *job.valuesOut;
    }
    if (job.montage) {
        const Result<std::vector<std::uint8_t>> png =
            pairSheetPng(job, sets, reports.closest, canvasFor, encode);
        // Returning here leaves before the commit, so the files written above are not moved into
        // place either.
        if (!png.ok()) return png.error();
        output(*job.montage).write(*png);
        // With a count of 50, 200 pairs found and room for 30 rows, asked is 50, drawn is 30 and
        // 20 are reported left out. With 12 pairs found, asked and drawn are both 12 and nothing
        // is left out.
        const std::uint64_t asked = std::min<std::uint64_t>(job.count, reports.counts.pairs());
        const std::uint64_t drawn = std::min<std::uint64_t>(
            asked, pairRowsThatFit(sets.images.shape, job.options, job.names != nullptr));
        said += "\nmontage written to " + *job.montage + " (" + counted(drawn, "pair", "pairs") +
                " drawn";
        if (asked > drawn)
            said += ", " + std::to_string(asked - drawn) +
                    " left out: a sheet is at most 8192 pixels high; lower --count or --scale, "
                    "or see --csv for every pair";
        said += ")";
    }
    if (reports.drop) {
        OutputFile& file = output(*job.dropList);
        reports.drop->write([&file](const std::string& piece) { file.write(piece); });
        said += "\n" + counted(reports.drop->size(), "image", "images") + " to drop (of " +
                (job.other ? *job.other : job.images) + ") written to " + *job.dropList;
    }
    // The write calls above are not checked one by one; a failed output comes back from commit,
    // and then the error is returned in place of the summary.
    if (Result<std::vector<std::string>> placed = reports.outputs.commit(); !placed.ok())
        return placed.error();
    return said;
}

}  // namespace

Result<DupsFindings> findDups(const DupsJob& job, OpenedSource images, const CanvasFor& canvasFor,
                              const PngEncoder& encode) {
    const PairSearch& search = job.search;
    if (Result<void> r = refuseLabelsSideFile(job); !r.ok()) return r;
    if (Result<void> r = planOutputs(job); !r.ok()) return r;
    Result<Sets> opened = openSets(job, std::move(images));
    if (!opened.ok()) return opened.error();
    const Sets& sets = *opened;
    // Built once the sets are open, since the counters are sized by their images and the sheet's
    // limit by their shape, and before the search, which feeds it through the fan-out.
    Reports reports(job, sets);
    PairFanOut sink(reports.sinks);
    if (job.other) {
        // This search reads the second set as it goes and so can fail midway; within one set the
        // images are all held already.
        if (Result<void> r =
                findPairs(sets.images, blocksOf(*sets.other), sets.secondCount, search, sink);
            !r.ok())
            return r;
    } else {
        findPairs(sets.images, search, sink);
    }
    DupsFindings findings;
    findings.pairs = reports.counts.pairs();
    // The counts are complete only after the search, so the summary starts here and writeReports
    // adds the files to it. Disagreements are mentioned when both label lists are there, the same
    // condition under which PairCounts counts them.
    Result<std::string> said = writeReports(
        job, sets, reports, canvasFor, encode,
        dupsSummary(job, reports.counts, sets.labelsGiven() && sets.otherLabelsGiven()));
    if (!said.ok()) return said.error();
    findings.summary = std::move(*said);
    return findings;
}

}  // namespace tesselo
