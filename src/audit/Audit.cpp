// The finders run one after the other on the sets as given, each writing its CSVs into the
// command's scratch folder; their bytes are read back for the page's downloads and counts.
// Each set is held once more for the page's pictures and class counts.
#include "audit/Audit.h"

#include "audit/Page.h"
#include "audit/Readback.h"
#include "audit/Scratch.h"
#include "compressed/ByteSource.h"
#include "dups/DupsJob.h"
#include "files/InputFile.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "files/Sha256.h"
#include "files/WholeFile.h"
#include "knn/KnnJob.h"
#include "odd/Odd.h"
#include "sets/FileFacts.h"
#include "sets/LabelsFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace tesselo {
namespace {

Result<void> planOutputs(const AuditJob& job) {
    OutputPlan plan(job.force);
    for (const auto& input : {std::optional(job.images), job.labels, job.against, job.otherLabels})
        if (input) plan.addInput(*input);
    if (job.namesFile && !builtInClassNames(*job.namesFile)) plan.addInput(*job.namesFile);
    plan.addOutput(job.page);
    return plan.check();
}

Result<void> onlyOverOurPage(const AuditJob& job) {
    std::error_code error;
    if (!job.force || !std::filesystem::exists(job.page, error)) return {};
    std::vector<std::uint8_t> head(4096);
    Result<InputFile> file = InputFile::open(job.page);
    head.resize(file.ok() ? file->read(head) : 0);
    if (std::string_view(reinterpret_cast<const char*>(head.data()), head.size())
            .starts_with(kPageOpening))
        return {};
    return unwritable(job.page, "it is not a page audit wrote; --force replaces only such a page");
}

// A finder's exit code 1 says only that it found something: whatever stops it is a refusal.
Result<void> refused(Result<void> r) {
    if (r.outcome == Outcome::Problems) r.outcome = Outcome::Unreadable;
    return r;
}

Result<HeldSet> holdSet(const std::string& path, const std::optional<std::string>& labels,
                        const std::string& title) {
    HeldSet set;
    set.path = path;
    set.title = title;
    Result<HeldImages> held = holdImages(path);
    if (!held.ok()) return refused(held.error());
    set.images = std::move(*held);
    if (set.images.count == 0) return unreadable(path, "the set holds no image");
    if (labels) {
        Result<std::vector<std::uint8_t>> read = readLabelsOf(*labels, set.images.count);
        if (!read.ok()) {
            Result<void> r = read.error();
            if (r.outcome == Outcome::Problems) r.outcome = Outcome::Usage;
            return r;
        }
        set.labels = std::move(*read);
    }
    return set;
}

Result<std::string> readBack(const ScratchFolder& scratch, const std::string& name) {
    Result<std::string> text = readWholeText(scratch.file(name), std::uint64_t{1} << 32);
    if (!text.ok())
        return Result<void>{Outcome::Unwritable,
                            "a finder's list could not be read back: " + text.error().message};
    return text;
}

// What every finder of the run is given.
struct Run {
    const AuditJob& job;
    const CanvasFor& canvasFor;
    const PngEncoder& encode;
    const ScratchFolder& scratch;
};

Result<OddFinding> oddOf(const Run& run, const HeldSet& set,
                         const std::optional<std::string>& labels, const std::string& csvName) {
    OddJob odd{.images = set.path, .labels = labels, .csv = run.scratch.file(csvName)};
    Result<OddFindings> findings = findOdd(odd, run.canvasFor, run.encode);
    if (!findings.ok()) return refused(findings.error());
    OddFinding found;
    found.csvName = csvName;
    found.flags = std::move(findings->flags);
    found.counts = findings->counts;
    found.flagged = findings->flagged;
    Result<std::string> csv = readBack(run.scratch, csvName);
    if (!csv.ok()) return csv.error();
    found.csv = std::move(*csv);
    return found;
}

// Pairs within `set`, or between it and `other`, with their labels when both sets have them.
Result<PairFindings> dupsOf(const Run& run, const HeldSet& set,
                            const std::optional<std::string>& labels, const HeldSet* other,
                            const std::optional<std::string>& otherLabels,
                            const std::string& csvName) {
    const AuditJob& job = run.job;
    DupsJob dups{.images = set.path,
                 .namesFile = job.namesFile,
                 .names = job.names,
                 .csv = run.scratch.file(csvName)};
    const bool labelled = !set.labels.empty() && (!other || !other->labels.empty());
    if (labelled) dups.labels = labels;
    if (other) {
        dups.other = other->path;
        if (labelled) dups.otherLabels = otherLabels;
    }
    if (!labelled) dups.namesFile.reset(), dups.names = nullptr;
    dups.search.radius = job.near;
    dups.search.threads = job.threads;
    dups.search.blockBytes = job.blockBytes;
    if (Result<DupsFindings> findings =
            findDups(dups, openSource(set.path), run.canvasFor, run.encode);
        !findings.ok())
        return refused(findings.error());
    Result<std::string> csv = readBack(run.scratch, csvName);
    if (!csv.ok()) return csv.error();
    Result<PairFindings> found = readPairs(*csv, set.images.count, other != nullptr);
    if (!found.ok()) return found;
    found->csvName = csvName;
    found->csv = std::move(*csv);
    return found;
}

// The vote of the neighbours: IMAGES against OTHER, or within IMAGES leaving each out;
// `theirs` the labels of the neighbours' set.
Result<VoteFindings> votesOf(const Run& run, const std::vector<std::uint8_t>& theirs) {
    const AuditJob& job = run.job;
    KnnJob knn{.images = job.images,
               .against = job.against,
               .labels = job.labels,
               .otherLabels = job.otherLabels,
               .namesFile = job.namesFile,
               .names = job.names,
               .neighbours = run.scratch.file("neighbours.csv"),
               .suspects = run.scratch.file("suspects.csv")};
    knn.search.k = job.k;
    knn.search.threads = job.threads;
    knn.search.blockBytes = job.blockBytes;
    const Result<KnnFindings> findings = runKnn(knn, run.canvasFor, run.encode);
    if (!findings.ok()) return refused(findings.error());
    VoteFindings votes;
    votes.k = findings->k;
    votes.confusion = findings->confusion;
    Result<std::string> csv = readBack(run.scratch, "suspects.csv");
    if (!csv.ok()) return csv.error();
    votes.csv = std::move(*csv);
    Result<std::vector<SuspectRow>> suspects = readSuspects(votes.csv);
    if (!suspects.ok()) return suspects.error();
    votes.suspects = std::move(*suspects);
    const Result<std::string> text = readBack(run.scratch, "neighbours.csv");
    if (!text.ok()) return text.error();
    const Result<std::vector<std::vector<std::uint32_t>>> rows = readNeighbours(*text);
    if (!rows.ok()) return rows.error();
    for (const SuspectRow& s : votes.suspects) {
        const std::vector<std::uint32_t>& row = (*rows)[s.index];
        bool one = true;
        for (const std::uint32_t n : row) one = one && theirs[n] == s.predicted;
        votes.unanimous += one;
        if (votes.neighbours.size() < job.count) votes.neighbours.push_back(row);
    }
    return votes;
}

Result<FileRow> describe(const std::string& role, const std::string& path) {
    const Result<FileFacts> read = inspectFile(path, {.measureCompressedData = false});
    if (!read.ok()) return read.error();
    const FileFacts& facts = *read;
    FileRow row;
    row.role = role;
    row.name = path;
    std::error_code error;
    row.size = std::filesystem::file_size(path, error);
    row.compression = std::string(compressionName(facts.compression));
    char signature[16];
    std::snprintf(signature, sizeof signature, "0x%X", facts.signature());
    row.signature = signature;
    const auto dimensions = facts.dimensions();
    for (std::size_t d = 0; d < dimensions.size(); ++d)
        row.dimensions += (d ? " x " : "") + std::to_string(dimensions[d]);
    row.items = facts.announcedItems;
    Result<std::string> sha256 = sha256OfFile(path);
    if (!sha256.ok()) return sha256.error();
    row.sha256 = std::move(*sha256);
    return row;
}

Result<std::vector<FileRow>> describeFiles(const AuditJob& job) {
    const std::pair<const char*, std::optional<std::string>> inputs[] = {
        {"IMAGES", job.images},
        {"labels", job.labels},
        {"OTHER", job.against},
        {"OTHER's labels", job.otherLabels}};
    std::vector<FileRow> files;
    for (const auto& [role, path] : inputs) {
        if (!path) continue;
        Result<FileRow> row = describe(role, *path);
        if (!row.ok()) return row.error();
        files.push_back(std::move(*row));
    }
    return files;
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

Result<void> usageFirst(const AuditJob& job) {
    if (job.against && job.labels && !job.otherLabels)
        return {Outcome::Usage, "--labels with --against needs --other-labels, OTHER's labels"};
    if (job.otherLabels && !job.against) return {Outcome::Usage, "--other-labels needs --against"};
    if (job.otherLabels && !job.labels) return {Outcome::Usage, "--other-labels needs --labels"};
    if (job.namesFile && !job.labels) return {Outcome::Usage, "--names needs --labels"};
    return {};
}

// The finders one after the other on the sets held in `f`, each a step of the progress line;
// `f` comes back with what they found.
Result<AuditFindings> findAll(const Run& run, std::uint64_t steps, AuditFindings f) {
    const AuditJob& job = run.job;
    const std::optional<std::string> none;
    std::uint64_t step = 0;
    const auto stepDone = [&] { tell(job.progress, ++step, steps); };
    Result<OddFinding> odd = oddOf(run, f.images, job.labels, "odd.csv");
    if (!odd.ok()) return odd.error();
    f.odd = std::move(*odd);
    stepDone();
    Result<PairFindings> dups = dupsOf(run, f.images, job.labels, nullptr, none, "duplicates.csv");
    if (!dups.ok()) return dups.error();
    f.dups = std::move(*dups);
    stepDone();
    if (f.withOther) {
        Result<OddFinding> oddOther = oddOf(run, f.other, job.otherLabels, "odd-other.csv");
        if (!oddOther.ok()) return oddOther.error();
        f.oddOther = std::move(*oddOther);
        stepDone();
        Result<PairFindings> dupsOther =
            dupsOf(run, f.other, job.otherLabels, nullptr, none, "duplicates-other.csv");
        if (!dupsOther.ok()) return dupsOther.error();
        f.dupsOther = std::move(*dupsOther);
        stepDone();
        Result<PairFindings> leaks =
            dupsOf(run, f.images, job.labels, &f.other, job.otherLabels, "leaks.csv");
        if (!leaks.ok()) return leaks.error();
        f.leaks = std::move(*leaks);
        stepDone();
    }
    if (job.labels) {
        Result<VoteFindings> votes = votesOf(run, f.withOther ? f.other.labels : f.images.labels);
        if (!votes.ok()) return votes.error();
        f.votes = std::move(*votes);
        stepDone();
    }
    return f;
}

// Both sets held, and what can be refused before any finder runs: images of different sizes,
// -k past the set, a file that cannot be described.
Result<AuditFindings> holdAndCheck(const AuditJob& job) {
    AuditFindings findings;
    findings.withOther = job.against.has_value();
    Result<HeldSet> images = holdSet(job.images, job.labels, "IMAGES");
    if (!images.ok()) return images.error();
    findings.images = std::move(*images);
    if (findings.withOther) {
        Result<HeldSet> other = holdSet(*job.against, job.otherLabels, "OTHER");
        if (!other.ok()) return other.error();
        findings.other = std::move(*other);
        const auto& a = findings.images.images.shape;
        const auto& b = findings.other.images.shape;
        if (a.SizeX != b.SizeX || a.SizeY != b.SizeY || a.Channels != b.Channels)
            return {Outcome::Usage, "\"" + job.images + "\" and \"" + *job.against +
                                        "\" hold images of different sizes: they cannot be "
                                        "compared"};
    }
    if (job.labels) {
        // -k past the set is known now, before any finder runs.
        KnnJob knn{.images = job.images, .against = job.against};
        knn.search.k = job.k;
        const std::uint32_t candidates =
            findings.withOther ? findings.other.images.count : findings.images.images.count - 1;
        if (Result<void> r = enoughNeighbours(knn, candidates); !r.ok()) return r;
    }
    Result<std::vector<FileRow>> files = describeFiles(job);
    if (!files.ok()) return files.error();
    findings.files = std::move(*files);
    return findings;
}

}  // namespace

bool AuditFindings::anything() const {
    const bool pairs = !dups.pairs.empty() || !dupsOther.pairs.empty() || !leaks.pairs.empty();
    const bool suspects = votes && !votes->suspects.empty();
    return odd.flagged > 0 || oddOther.flagged > 0 || pairs || suspects;
}

Result<AuditFindings> runAudit(const AuditJob& job, const CanvasFor& canvasFor,
                               const PngEncoder& encode) {
    const auto start = std::chrono::steady_clock::now();
    const std::string started = utcNow();
    if (Result<void> r = usageFirst(job); !r.ok()) return r;
    if (Result<void> r = planOutputs(job); !r.ok()) return r;
    if (Result<void> r = onlyOverOurPage(job); !r.ok()) return r;
    Result<AuditFindings> held = holdAndCheck(job);
    if (!held.ok()) return held;
    held->started = started;
    ScratchFolder scratch;
    if (Result<void> r = scratch.make(job.page); !r.ok()) return r;
    // Each finder a step, and the page the last.
    const std::uint64_t steps = (held->withOther ? 5 : 2) + (job.labels ? 1 : 0) + 1;
    Result<AuditFindings> found =
        findAll({job, canvasFor, encode, scratch}, steps, std::move(*held));
    if (!found.ok()) return found;
    found->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Result<std::string> page = writePage(job, *found, canvasFor, encode);
    if (!page.ok()) return page.error();
    found->pageBytes = page->size();
    OutputFile out(job.page, job.force);
    out.write(*page);
    if (Result<void> r = out.status(); !r.ok()) return r;
    if (Result<void> r = out.commit(); !r.ok()) return r;
    tell(job.progress, steps, steps);
    return found;
}

}  // namespace tesselo
