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
Result refuseLabelsSideFile(const DupsJob& job) {
    if (!job.sideFile) return {};
    const Result free = sideFileFreeOfLabels(*job.sideFile);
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

Result planOutputs(const DupsJob& job) {
    OutputPlan plan(job.force);
    for (const auto& input : {std::optional(job.images), job.other, job.labels, job.otherLabels})
        if (input) plan.addInput(*input);
    if (job.namesFile && !builtInClassNames(*job.namesFile)) plan.addInput(*job.namesFile);
    for (const auto& output : {job.csv, job.montage, job.sideFile, job.valuesOut, job.dropList})
        if (output) plan.addOutput(*output);
    return plan.check();
}

struct Sets {
    std::unique_ptr<ImageStream> other;  // read as it is searched
    HeldImages images;
    std::uint32_t secondCount = 0;  // of the second set, or again the first
    std::vector<std::uint8_t> labels, otherLabels;

    const std::vector<std::uint8_t>* labelsGiven() const {
        return labels.empty() ? nullptr : &labels;
    }
    const std::vector<std::uint8_t>* otherLabelsGiven() const {
        return otherLabels.empty() ? nullptr : &otherLabels;
    }
};

// Both headers are checked before either set is read, and the label counts before the
// search.
Result openSets(const DupsJob& job, Sets& sets) {
    std::unique_ptr<ImageStream> imagesStream;
    if (Result r = openSearched(job.images, imagesStream); !r.ok()) return r;
    if (job.other) {
        if (Result r = openSearched(*job.other, sets.other); !r.ok()) return r;
        if (Result r =
                sameImageSize(imagesStream->header(), job.images, sets.other->header(), *job.other);
            !r.ok())
            return r;
    }
    if (Result r = holdImages(*imagesStream, job.images, sets.images); !r.ok()) return r;
    sets.secondCount = job.other ? sets.other->count() : sets.images.count;
    if (job.labels)
        if (Result r = readLabelsOf(*job.labels, sets.images.count, sets.labels); !r.ok()) return r;
    if (job.otherLabels)
        if (Result r = readLabelsOf(*job.otherLabels, sets.secondCount, sets.otherLabels); !r.ok())
            return r;
    if (!job.other) sets.otherLabels = sets.labels;
    return {};
}

Result writePairSheet(const DupsJob& job, const Sets& sets, const ClosestPairs& closest,
                      const CanvasFor& canvasFor, const PngEncoder& encode, OutputFile& file) {
    PairSheetJob sheetJob{.images = &sets.images,
                          .labels = sets.labelsGiven(),
                          .otherLabels = sets.otherLabelsGiven(),
                          .names = job.names,
                          .options = job.options};
    HeldImages partners;
    closest.result(sheetJob.pairs, partners);
    sheetJob.partners = &partners;
    PairSheet sheet;
    if (Result r = drawPairSheet(sheetJob, canvasFor, sheet); !r.ok()) return r;
    return writeSheet(sheet.sheet, encode, file);
}

// The reports asked for, fed by the search as it goes.
struct Reports {
    PairCounts counts;
    ClosestPairs closest;
    ClosestPartners partners;
    std::optional<DropList> drop;
    std::optional<OutputFile> csvFile;
    std::optional<PairCsv> rows;
    std::vector<PairSink*> sinks{&counts};

    Reports(const DupsJob& job, const Sets& sets)
        : counts(sets.images.count, !job.other, sets.labelsGiven(), sets.otherLabelsGiven()),
          closest(std::min(job.count,
                           pairRowsThatFit(sets.images.shape, job.options, job.names != nullptr))),
          partners(sets.images.count, !job.other) {
        if (job.csv) {
            csvFile.emplace(*job.csv, job.force);
            rows.emplace(*csvFile, *job.csv, sets.images.imageBytes, sets.labelsGiven(),
                         sets.otherLabelsGiven(), job.names);
            sinks.push_back(&*rows);
        }
        if (job.montage) sinks.push_back(&closest);
        if (job.sideFile || job.valuesOut) sinks.push_back(&partners);
        if (job.dropList) sinks.push_back(&drop.emplace(sets.secondCount, !job.other));
    }
};

// Writes each report asked for, in the order the summary names them, and moves them into
// place together.
Result writeReports(const DupsJob& job, const Sets& sets, Reports& reports,
                    const CanvasFor& canvasFor, const PngEncoder& encode, std::string& said) {
    std::vector<std::unique_ptr<OutputFile>> files;
    std::vector<OutputFile*> outputs;
    const auto output = [&](const std::string& path) -> OutputFile& {
        outputs.push_back(files.emplace_back(std::make_unique<OutputFile>(path, job.force)).get());
        return *outputs.back();
    };
    if (reports.rows) {
        if (Result r = reports.rows->finish(); !r.ok()) return r;
        outputs.push_back(&*reports.csvFile);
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
        if (Result r =
                writePairSheet(job, sets, reports.closest, canvasFor, encode, output(*job.montage));
            !r.ok())
            return r;
        said += "\nmontage written to " + *job.montage;
    }
    if (reports.drop) {
        OutputFile& file = output(*job.dropList);
        reports.drop->write([&file](const std::string& piece) { file.write(piece); });
        said += "\n" + counted(reports.drop->size(), "image", "images") + " to drop (of " +
                (job.other ? *job.other : job.images) + ") written to " + *job.dropList;
    }
    for (OutputFile* file : outputs)
        if (Result r = file->status(); !r.ok()) return r;
    return commitOutputs(outputs);
}

}  // namespace

Result findDups(const DupsJob& job, const CanvasFor& canvasFor, const PngEncoder& encode,
                DupsFindings& findings) {
    PairSearch search = job.search;
    if (Result r = kernelFromSetting(search.kernel); !r.ok()) return r;
    if (Result r = refuseLabelsSideFile(job); !r.ok()) return r;
    if (Result r = planOutputs(job); !r.ok()) return r;
    Sets sets;
    if (Result r = openSets(job, sets); !r.ok()) return r;
    Reports reports(job, sets);
    PairFanOut sink(reports.sinks);
    if (job.other) {
        if (!findPairs(sets.images, blocksOf(*sets.other), sets.secondCount, search, sink))
            return sets.other->readFailure(*job.other);
    } else {
        findPairs(sets.images, search, sink);
    }
    findings.pairs = reports.counts.pairs();
    std::string said =
        dupsSummary(job, reports.counts, sets.labelsGiven() && sets.otherLabelsGiven());
    if (Result r = writeReports(job, sets, reports, canvasFor, encode, said); !r.ok()) return r;
    findings.summary = said;
    return {};
}

}  // namespace tesselo
