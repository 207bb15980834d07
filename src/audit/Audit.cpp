// The finders run one after the other on the sets as given, each writing its CSVs into the
// command's scratch folder; their bytes are read back for the page's downloads and counts.
// Each set is held once more for the page's pictures and class counts.
#include "audit/Audit.h"

#include "audit/Page.h"
#include "audit/Readback.h"
#include "audit/Scratch.h"
#include "audit/Sha256.h"
#include "compressed/ByteSource.h"
#include "dups/DupsJob.h"
#include "files/InputFile.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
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

Result<void> holdSet(const std::string& path, const std::optional<std::string>& labels,
                     const std::string& title, HeldSet& set) {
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
    return {};
}

Result<std::string> readBack(const ScratchFolder& scratch, const std::string& name) {
    Result<std::string> text = readWholeText(scratch.file(name), std::uint64_t{1} << 32);
    if (!text.ok())
        return Result<void>{Outcome::Unwritable,
                            "a finder's list could not be read back: " + text.error().message};
    return text;
}

struct Run {
    const AuditJob& job;
    const CanvasFor& canvasFor;
    const PngEncoder& encode;
    const ScratchFolder& scratch;
    AuditFindings& findings;
    std::uint64_t step = 0, steps = 0;

    void stepDone() { tell(job.progress, ++step, steps); }
};

Result<void> oddOf(Run& run, const HeldSet& set, const std::optional<std::string>& labels,
                   const std::string& csvName, OddFinding& found) {
    OddJob odd{.images = set.path, .labels = labels, .csv = run.scratch.file(csvName)};
    Result<OddFindings> findings = findOdd(odd, run.canvasFor, run.encode);
    if (!findings.ok()) return refused(findings.error());
    found.csvName = csvName;
    found.flags = std::move(findings->flags);
    found.counts = findings->counts;
    found.flagged = findings->flagged;
    run.stepDone();
    Result<std::string> csv = readBack(run.scratch, csvName);
    if (!csv.ok()) return csv.error();
    found.csv = std::move(*csv);
    return {};
}

// Pairs within `set`, or between it and `other`, with their labels when both sets have them.
Result<void> dupsOf(Run& run, const HeldSet& set, const std::optional<std::string>& labels,
                    const HeldSet* other, const std::optional<std::string>& otherLabels,
                    const std::string& csvName, PairFindings& found) {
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
    found.between = other != nullptr;
    found.csvName = csvName;
    run.stepDone();
    Result<std::string> csv = readBack(run.scratch, csvName);
    if (!csv.ok()) return csv.error();
    found.csv = std::move(*csv);
    return readPairs(found.csv, set.images.count, found);
}

// The vote of the neighbours: IMAGES against OTHER, or within IMAGES leaving each out.
Result<void> votesOf(Run& run) {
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
    run.stepDone();
    VoteFindings& votes = run.findings.votes.emplace();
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
    const std::vector<std::uint8_t>& theirs =
        run.findings.withOther ? run.findings.other.labels : run.findings.images.labels;
    for (const SuspectRow& s : votes.suspects) {
        const std::vector<std::uint32_t>& row = (*rows)[s.index];
        bool one = true;
        for (const std::uint32_t n : row) one = one && theirs[n] == s.predicted;
        votes.unanimous += one;
        if (votes.neighbours.size() < job.count) votes.neighbours.push_back(row);
    }
    return {};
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

Result<void> describeFiles(const AuditJob& job, std::vector<FileRow>& files) {
    const std::pair<const char*, std::optional<std::string>> inputs[] = {
        {"IMAGES", job.images},
        {"labels", job.labels},
        {"OTHER", job.against},
        {"OTHER's labels", job.otherLabels}};
    for (const auto& [role, path] : inputs) {
        if (!path) continue;
        Result<FileRow> row = describe(role, *path);
        if (!row.ok()) return row.error();
        files.push_back(std::move(*row));
    }
    return {};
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

Result<void> findAll(Run& run) {
    const AuditJob& job = run.job;
    AuditFindings& f = run.findings;
    const std::optional<std::string> none;
    if (Result<void> r = oddOf(run, f.images, job.labels, "odd.csv", f.odd); !r.ok()) return r;
    if (Result<void> r = dupsOf(run, f.images, job.labels, nullptr, none, "duplicates.csv", f.dups);
        !r.ok())
        return r;
    if (f.withOther) {
        if (Result<void> r = oddOf(run, f.other, job.otherLabels, "odd-other.csv", f.oddOther);
            !r.ok())
            return r;
        if (Result<void> r = dupsOf(run, f.other, job.otherLabels, nullptr, none,
                                    "duplicates-other.csv", f.dupsOther);
            !r.ok())
            return r;
        if (Result<void> r =
                dupsOf(run, f.images, job.labels, &f.other, job.otherLabels, "leaks.csv", f.leaks);
            !r.ok())
            return r;
    }
    if (job.labels)
        if (Result<void> r = votesOf(run); !r.ok()) return r;
    return {};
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
    AuditFindings findings;
    findings.started = utcNow();
    if (Result<void> r = usageFirst(job); !r.ok()) return r;
    if (Result<void> r = planOutputs(job); !r.ok()) return r;
    if (Result<void> r = onlyOverOurPage(job); !r.ok()) return r;
    findings.withOther = job.against.has_value();
    if (Result<void> r = holdSet(job.images, job.labels, "IMAGES", findings.images); !r.ok())
        return r;
    if (findings.withOther) {
        if (Result<void> r = holdSet(*job.against, job.otherLabels, "OTHER", findings.other);
            !r.ok())
            return r;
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
    if (Result<void> r = describeFiles(job, findings.files); !r.ok()) return r;
    ScratchFolder scratch;
    if (Result<void> r = scratch.make(job.page); !r.ok()) return r;
    Run run{job, canvasFor, encode, scratch, findings};
    run.steps = (findings.withOther ? 5 : 2) + (job.labels ? 1 : 0) + 1;
    if (Result<void> r = findAll(run); !r.ok()) return r;
    findings.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Result<std::string> page = writePage(job, findings, canvasFor, encode);
    if (!page.ok()) return page.error();
    findings.pageBytes = page->size();
    OutputFile out(job.page, job.force);
    out.write(*page);
    if (Result<void> r = out.status(); !r.ok()) return r;
    if (Result<void> r = out.commit(); !r.ok()) return r;
    run.stepDone();
    return findings;
}

}  // namespace tesselo
