// The finders run one after the other on the sets as given, each writing its CSVs into the
// command's scratch folder; their bytes are read back for the page's downloads and counts.
// Each set is held once more for the page's pictures and class counts.
#include "audit/Audit.h"

#include "audit/Page.h"
#include "audit/Readback.h"
#include "audit/Scratch.h"
#include "audit/Sha256.h"
#include "files/InputFile.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "files/WholeFile.h"
#include "odd/Odd.h"
#include "search/Dups.h"
#include "search/Knn.h"
#include "sets/FileFacts.h"
#include "sets/LabelsFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace tesselo {
namespace {

// What a page of ours starts with, so that --force replaces a page audit made and nothing
// else.
constexpr std::string_view kGenerator = "<meta name=\"generator\" content=\"tesselo-cli audit";

Result planOutputs(const AuditJob& job) {
    OutputPlan plan(job.force);
    for (const auto& input : {std::optional(job.images), job.labels, job.against, job.otherLabels})
        if (input) plan.addInput(*input);
    if (job.namesFile && !builtInClassNames(*job.namesFile)) plan.addInput(*job.namesFile);
    plan.addOutput(job.page);
    return plan.check();
}

Result onlyOverOurPage(const AuditJob& job) {
    std::error_code error;
    if (!job.force || !std::filesystem::exists(job.page, error)) return {};
    InputFile file;
    std::vector<std::uint8_t> head(4096);
    head.resize(InputFile::open(job.page, file).ok() ? file.read(head) : 0);
    if (std::string_view(reinterpret_cast<const char*>(head.data()), head.size())
            .find(kGenerator) != std::string_view::npos)
        return {};
    return unwritable(job.page, "it is not a page audit wrote; --force replaces only such a page");
}

// A finder's exit code 1 says only that it found something: whatever stops it is a refusal.
Result refused(Result r) {
    if (r.outcome == Outcome::Problems) r.outcome = Outcome::Unreadable;
    return r;
}

Result holdSet(const std::string& path, const std::optional<std::string>& labels,
               const std::string& title, HeldSet& set) {
    set.path = path;
    set.title = title;
    if (Result r = holdImages(path, set.images); !r.ok()) return refused(r);
    if (set.images.count == 0) return unreadable(path, "the set holds no image");
    if (labels)
        if (Result r = readLabelsOf(*labels, set.images.count, set.labels); !r.ok()) {
            if (r.outcome == Outcome::Problems) r.outcome = Outcome::Usage;
            return r;
        }
    return {};
}

Result readBack(const ScratchFolder& scratch, const std::string& name, std::string& text) {
    if (Result r = readWholeFile(scratch.file(name), text, std::uint64_t{1} << 32); !r.ok())
        return {Outcome::Unwritable, "a finder's list could not be read back: " + r.message};
    return {};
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

Result oddOf(Run& run, const HeldSet& set, const std::optional<std::string>& labels,
             const std::string& csvName, OddFinding& found) {
    OddJob odd{.images = set.path, .labels = labels, .csv = run.scratch.file(csvName)};
    OddFindings findings;
    if (Result r = findOdd(odd, run.canvasFor, run.encode, findings); !r.ok()) return refused(r);
    found.csvName = csvName;
    found.flags = std::move(findings.flags);
    found.counts = findings.counts;
    found.flagged = findings.flagged;
    run.stepDone();
    return readBack(run.scratch, csvName, found.csv);
}

// Pairs within `set`, or between it and `other`, with their labels when both sets have them.
Result dupsOf(Run& run, const HeldSet& set, const std::optional<std::string>& labels,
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
    DupsFindings findings;
    if (Result r = findDups(dups, run.canvasFor, run.encode, findings); !r.ok()) return refused(r);
    found.between = other != nullptr;
    found.csvName = csvName;
    run.stepDone();
    if (Result r = readBack(run.scratch, csvName, found.csv); !r.ok()) return r;
    return readPairs(found.csv, set.images.count, found);
}

// The vote of the neighbours: IMAGES against OTHER, or within IMAGES leaving each out.
Result votesOf(Run& run) {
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
    KnnFindings findings;
    if (Result r = runKnn(knn, run.canvasFor, run.encode, findings); !r.ok()) return refused(r);
    run.stepDone();
    VoteFindings& votes = run.findings.votes.emplace();
    votes.k = findings.k;
    votes.confusion = findings.confusion;
    if (Result r = readBack(run.scratch, "suspects.csv", votes.csv); !r.ok()) return r;
    if (Result r = readSuspects(votes.csv, votes.suspects); !r.ok()) return r;
    std::string text;
    if (Result r = readBack(run.scratch, "neighbours.csv", text); !r.ok()) return r;
    std::vector<std::vector<std::uint32_t>> rows;
    if (Result r = readNeighbours(text, rows); !r.ok()) return r;
    const std::vector<std::uint8_t>& theirs =
        run.findings.withOther ? run.findings.other.labels : run.findings.images.labels;
    for (const SuspectRow& s : votes.suspects) {
        const std::vector<std::uint32_t>& row = rows[s.index];
        bool one = true;
        for (const std::uint32_t n : row) one = one && theirs[n] == s.predicted;
        votes.unanimous += one;
        if (votes.neighbours.size() < job.count) votes.neighbours.push_back(row);
    }
    return {};
}

Result describe(const std::string& role, const std::string& path, FileRow& row) {
    FileFacts facts;
    if (Result r = inspectFile(path, facts, {.measureCompressedData = false}); !r.ok()) return r;
    row.role = role;
    row.name = path;
    std::error_code error;
    row.size = std::filesystem::file_size(path, error);
    row.compression = std::string(compressionName(facts.compression));
    char signature[16];
    std::snprintf(signature, sizeof signature, "0x%X", facts.signature);
    row.signature = signature;
    for (std::size_t d = 0; d < facts.dimensions.size(); ++d)
        row.dimensions += (d ? " x " : "") + std::to_string(facts.dimensions[d]);
    row.items = facts.announcedItems;
    return sha256OfFile(path, row.sha256);
}

Result describeFiles(const AuditJob& job, std::vector<FileRow>& files) {
    const std::pair<const char*, std::optional<std::string>> inputs[] = {
        {"IMAGES", job.images},
        {"labels", job.labels},
        {"OTHER", job.against},
        {"OTHER's labels", job.otherLabels}};
    for (const auto& [role, path] : inputs) {
        if (!path) continue;
        if (Result r = describe(role, *path, files.emplace_back()); !r.ok()) return r;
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

Result usageFirst(const AuditJob& job) {
    if (job.against && job.labels && !job.otherLabels)
        return {Outcome::Usage, "--labels with --against needs --other-labels, OTHER's labels"};
    if (job.otherLabels && !job.against) return {Outcome::Usage, "--other-labels needs --against"};
    if (job.otherLabels && !job.labels) return {Outcome::Usage, "--other-labels needs --labels"};
    if (job.namesFile && !job.labels) return {Outcome::Usage, "--names needs --labels"};
    return {};
}

Result findAll(Run& run) {
    const AuditJob& job = run.job;
    AuditFindings& f = run.findings;
    const std::optional<std::string> none;
    if (Result r = oddOf(run, f.images, job.labels, "odd.csv", f.odd); !r.ok()) return r;
    if (Result r = dupsOf(run, f.images, job.labels, nullptr, none, "duplicates.csv", f.dups);
        !r.ok())
        return r;
    if (f.withOther) {
        if (Result r = oddOf(run, f.other, job.otherLabels, "odd-other.csv", f.oddOther); !r.ok())
            return r;
        if (Result r = dupsOf(run, f.other, job.otherLabels, nullptr, none, "duplicates-other.csv",
                              f.dupsOther);
            !r.ok())
            return r;
        if (Result r =
                dupsOf(run, f.images, job.labels, &f.other, job.otherLabels, "leaks.csv", f.leaks);
            !r.ok())
            return r;
    }
    if (job.labels)
        if (Result r = votesOf(run); !r.ok()) return r;
    return {};
}

}  // namespace

bool AuditFindings::anything() const {
    const bool pairs = !dups.pairs.empty() || !dupsOther.pairs.empty() || !leaks.pairs.empty();
    const bool suspects = votes && !votes->suspects.empty();
    return odd.flagged > 0 || oddOther.flagged > 0 || pairs || suspects;
}

Result runAudit(const AuditJob& job, const CanvasFor& canvasFor, const PngEncoder& encode,
                AuditFindings& findings) {
    const auto start = std::chrono::steady_clock::now();
    findings.started = utcNow();
    if (Result r = usageFirst(job); !r.ok()) return r;
    if (Result r = planOutputs(job); !r.ok()) return r;
    if (Result r = onlyOverOurPage(job); !r.ok()) return r;
    findings.withOther = job.against.has_value();
    if (Result r = holdSet(job.images, job.labels, "IMAGES", findings.images); !r.ok()) return r;
    if (findings.withOther) {
        if (Result r = holdSet(*job.against, job.otherLabels, "OTHER", findings.other); !r.ok())
            return r;
        const auto& a = findings.images.images.shape;
        const auto& b = findings.other.images.shape;
        if (a.SizeX != b.SizeX || a.SizeY != b.SizeY || a.Channels != b.Channels)
            return {Outcome::Usage, "\"" + job.images + "\" and \"" + *job.against +
                                        "\" hold images of different sizes: they cannot be "
                                        "compared"};
    }
    if (Result r = describeFiles(job, findings.files); !r.ok()) return r;
    ScratchFolder scratch;
    if (Result r = scratch.make(job.page); !r.ok()) return r;
    Run run{job, canvasFor, encode, scratch, findings};
    run.steps = (findings.withOther ? 5 : 2) + (job.labels ? 1 : 0) + 1;
    if (Result r = findAll(run); !r.ok()) return r;
    findings.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string page;
    if (Result r = writePage(job, findings, canvasFor, encode, page); !r.ok()) return r;
    findings.pageBytes = page.size();
    OutputFile out(job.page, job.force);
    out.write(page);
    if (Result r = out.status(); !r.ok()) return r;
    if (Result r = out.commit(); !r.ok()) return r;
    run.stepDone();
    return {};
}

}  // namespace tesselo
