// Each input file is opened and read once: the sets are held, the labels read, and each file's
// SHA-256 taken from the bytes as they are read. The finders then work on the held sets and
// return their findings as numbers; the page's downloads are written from those findings by
// the finders' own writers, and the page is moved into place whole.
#include "audit/Audit.h"

#include "audit/Page.h"
#include "dups/PairCsv.h"
#include "dups/PairReports.h"
#include "files/InputFile.h"
#include "files/OutputPlan.h"
#include "files/Outputs.h"
#include "knn/KnnJob.h"
#include "knn/VoteCsv.h"
#include "sets/ReadOnce.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>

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

FileRow rowOf(const std::string& role, const std::string& path, const StoredFile& stored,
              std::uint64_t items) {
    FileRow row{.role = role,
                .name = path,
                .size = stored.size,
                .sha256 = stored.sha256,
                .compression = std::string(compressionName(stored.compression)),
                .items = items};
    char signature[16];
    std::snprintf(signature, sizeof signature, "0x%X", stored.header.Signature);
    row.signature = signature;
    const auto dimensions = stored.header.sizes();
    for (std::size_t d = 0; d < dimensions.size(); ++d)
        row.dimensions += (d ? " x " : "") + std::to_string(dimensions[d]);
    return row;
}

// A set opened, its header checked and its labels read (each file once), before any set is
// read whole: a refusal comes at once, whatever the size of the other set.
struct OpenedSet {
    SetReading reading;
    std::vector<std::uint8_t> labels{};
    std::optional<FileRow> labelsRow{};
};

Result<OpenedSet> openSet(const std::string& path, const std::optional<std::string>& labels,
                          const std::string& title) {
    Result<SetReading> reading = SetReading::open(path);
    if (!reading.ok()) return asRefusal(reading.error());
    if (reading->count() == 0) return unreadable(path, "the set holds no image");
    OpenedSet set{std::move(*reading)};
    if (!labels) return set;
    Result<LabelsRead> read = readLabelsOnce(*labels, set.reading.count());
    if (!read.ok()) return asRefusal(read.error(), Outcome::Usage);
    set.labelsRow = rowOf(title == "IMAGES" ? "labels" : title + "'s labels", *labels, read->stored,
                          read->labels.size());
    set.labels = std::move(read->labels);
    return set;
}

// The set read whole, with its labels; its rows of the files' table after `files`.
Result<HeldSet> holdSet(OpenedSet opened, const std::string& path, const std::string& title,
                        std::vector<FileRow>& files) {
    Result<HeldFile> held = opened.reading.hold();
    if (!held.ok()) return asRefusal(held.error());
    files.push_back(rowOf(title, path, held->stored, held->images.count));
    if (opened.labelsRow) files.push_back(*opened.labelsRow);
    return HeldSet{.path = path,
                   .title = title,
                   .images = std::move(held->images),
                   .labels = std::move(opened.labels)};
}

Result<OddFinding> oddOf(const HeldSet& set, const std::string& csvName) {
    Result<OddFindings> found = flagOdd(oddSetOf(set.images, set.labels));
    if (!found.ok()) return asRefusal(found.error());
    OddFinding odd{.csvName = csvName, .csv = {}, .found = std::move(*found)};
    writeOddCsv(odd.found.flags, [&odd](std::string_view text) { odd.csv += text; });
    return odd;
}

// Pairs within `set`, or between it and `other`, with their labels when both sets have them:
// counted, grouped and written as `dups --csv` writes them as the search hands them on.
Result<PairFindings> dupsOf(const AuditJob& job, const HeldSet& set, const HeldSet* other,
                            const std::string& csvName) {
    const bool labelled = !set.labels.empty() && (!other || !other->labels.empty());
    const std::vector<std::uint8_t>* labels = labelled ? &set.labels : nullptr;
    const std::vector<std::uint8_t>* otherLabels =
        labelled ? (other ? &other->labels : &set.labels) : nullptr;
    PairFindings found{.between = other != nullptr, .csvName = csvName};
    PairCsv csv([&found](std::string_view text) { found.csv += text; }, job.page,
                set.images.imageBytes, labels, otherLabels, labelled ? job.names : nullptr);
    PairCounts counts(set.images.count, !other, labels, otherLabels);
    ClosestPairs closest(job.count);
    PairGroups groups(set.images.count, !other);
    PairFanOut sink({&counts, &csv, &closest, &groups});
    const PairSearch search{.radius = job.near,
                            .threads = job.threads,
                            .blockBytes = job.blockBytes,
                            .kernel = job.kernel};
    if (other) {
        const Result<void> r =
            findPairs(set.images, blocksOf(other->images), other->images.count, search, sink);
        if (!r.ok()) return r;
    } else
        findPairs(set.images, search, sink);
    if (Result<void> r = csv.finish(); !r.ok()) return r;
    found.pairs = counts.pairs();
    found.identical = counts.identical();
    found.disagree = counts.disagree();
    found.images = counts.involved();
    HeldImages partners;
    closest.result(found.closest, partners);
    found.largestGroups = groups.groups();
    found.groups = found.largestGroups.size();
    found.firstCount = set.images.count;
    return found;
}

// The vote of the neighbours: IMAGES against OTHER, or within IMAGES leaving each out.
VoteFindings votesOf(const AuditJob& job, AuditFindings& f) {
    const NeighbourSearch search{
        .k = f.k, .threads = job.threads, .blockBytes = job.blockBytes, .kernel = job.kernel};
    const HeldSet& theirs = f.withOther ? f.other : f.images;
    VoteFindings votes{.k = f.k,
                       .table = f.withOther ? nearestIn(f.images.images, f.other.images, search)
                                            : nearestWithin(f.images.images, search)};
    Votes voted = voteOn(votes.table, f.images.labels, theirs.labels, false);
    votes.confusion = std::move(voted.confusion);
    votes.suspects = std::move(voted.suspects);
    writeSuspectsCsv(
        votes.suspects, f.images.images.imageBytes, [](std::uint32_t j) { return j; }, job.names,
        [&votes](std::string_view text) { votes.csv += text; });
    for (const Suspect& s : votes.suspects) {
        bool one = true;
        for (const Neighbour& n : votes.table.of(s.index))
            one = one && theirs.labels[n.index] == s.prediction.predicted;
        votes.unanimous += one;
    }
    return votes;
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
Result<AuditFindings> findAll(const AuditJob& job, std::uint64_t steps, AuditFindings f) {
    std::uint64_t step = 0;
    const auto stepDone = [&] { tell(job.progress, ++step, steps); };
    // odd's passes take one core: they run beside the search within IMAGES, which takes the
    // others, IMAGES's first and then OTHER's.
    struct Odds {
        Result<OddFinding> images, other;
    };
    std::future<Odds> odds = std::async(std::launch::async, [&f] {
        Odds found{oddOf(f.images, "odd.csv"), OddFinding{}};
        if (found.images.ok() && f.withOther) found.other = oddOf(f.other, "odd-other.csv");
        return found;
    });
    Result<PairFindings> dups = dupsOf(job, f.images, nullptr, "duplicates.csv");
    Odds odd = odds.get();
    if (!odd.images.ok()) return odd.images.error();
    f.odd = std::move(*odd.images);
    stepDone();
    if (!dups.ok()) return dups.error();
    f.dups = std::move(*dups);
    stepDone();
    if (f.withOther) {
        if (!odd.other.ok()) return odd.other.error();
        f.oddOther = std::move(*odd.other);
        stepDone();
        Result<PairFindings> dupsOther = dupsOf(job, f.other, nullptr, "duplicates-other.csv");
        if (!dupsOther.ok()) return dupsOther.error();
        f.dupsOther = std::move(*dupsOther);
        stepDone();
        Result<PairFindings> leaks = dupsOf(job, f.images, &f.other, "leaks.csv");
        if (!leaks.ok()) return leaks.error();
        f.leaks = std::move(*leaks);
        stepDone();
    }
    if (job.labels && f.k > 0) {
        f.votes = votesOf(job, f);
        stepDone();
    }
    return f;
}

// How many neighbours vote, known before any finder runs: -k past the set is refused when
// asked, the default lowered to what the set has (or the vote left out when it has none),
// and the page says so.
Result<void> neighboursOfTheVote(const AuditJob& job, std::uint32_t images, std::uint32_t other,
                                 AuditFindings& f) {
    const std::uint32_t candidates = f.withOther ? other : images - 1;
    f.k = job.k;
    if (candidates >= job.k) return {};
    KnnJob knn{.images = job.images, .against = job.against};
    knn.search.k = job.k;
    if (job.kGiven) return enoughNeighbours(knn, candidates);
    const std::string holds =
        "the set holds " + std::to_string(images) + (images == 1 ? " image" : " images");
    if (candidates == 0) {
        f.voteNote = "not checked: " + holds + ", so no image has a neighbour to vote";
        f.k = 0;
        return {};
    }
    f.k = candidates;
    f.voteNote = std::to_string(candidates) + " neighbours vote, not " + std::to_string(job.k) +
                 ": " +
                 (f.withOther ? "OTHER holds " + std::to_string(candidates) +
                                    (candidates == 1 ? " image" : " images")
                              : holds);
    return {};
}

// Both sets held, each file read once, and what can be refused before any finder runs:
// images of different sizes, -k past the set.
Result<AuditFindings> holdAndCheck(const AuditJob& job) {
    AuditFindings findings;
    findings.withOther = job.against.has_value();
    Result<OpenedSet> images = openSet(job.images, job.labels, "IMAGES");
    if (!images.ok()) return images.error();
    std::optional<OpenedSet> other;
    if (findings.withOther) {
        Result<OpenedSet> opened = openSet(*job.against, job.otherLabels, "OTHER");
        if (!opened.ok()) return opened.error();
        const Geometry& a = images->reading.header().geometry;
        const Geometry& b = opened->reading.header().geometry;
        if (a.SizeX != b.SizeX || a.SizeY != b.SizeY || a.Channels != b.Channels)
            return {Outcome::Usage, "\"" + job.images + "\" and \"" + *job.against +
                                        "\" hold images of different sizes: they cannot be "
                                        "compared"};
        other = std::move(*opened);
    }
    if (job.labels)
        if (Result<void> r = neighboursOfTheVote(job, images->reading.count(),
                                                 other ? other->reading.count() : 0, findings);
            !r.ok())
            return r;
    // Reading takes one core: OTHER is read beside IMAGES.
    struct Read {
        Result<HeldSet> set;
        std::vector<FileRow> files;
    };
    std::future<Read> reading;
    if (other)
        reading = std::async(std::launch::async, [&job, &other] {
            Read read{HeldSet{}, {}};
            read.set = holdSet(std::move(*other), *job.against, "OTHER", read.files);
            return read;
        });
    Result<HeldSet> held = holdSet(std::move(*images), job.images, "IMAGES", findings.files);
    if (!held.ok()) return held.error();
    findings.images = std::move(*held);
    if (!other) return findings;
    Read read = reading.get();
    if (!read.set.ok()) return read.set.error();
    findings.other = std::move(*read.set);
    findings.files.insert(findings.files.end(), read.files.begin(), read.files.end());
    return findings;
}

}  // namespace

bool AuditFindings::anything() const {
    const bool pairs = dups.pairs > 0 || dupsOther.pairs > 0 || leaks.pairs > 0;
    const bool suspects = votes && !votes->suspects.empty();
    return odd.found.flagged > 0 || oddOther.found.flagged > 0 || pairs || suspects;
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
    // Each finder a step, and the page the last.
    const std::uint64_t steps = (held->withOther ? 5 : 2) + (job.labels && held->k > 0) + 1;
    Result<AuditFindings> found = findAll(job, steps, std::move(*held));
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
