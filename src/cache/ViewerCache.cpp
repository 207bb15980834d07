// The source is looked at once, by its header, before anything is made; the set is then
// judged on the plain copy in the cache, whose data is measured and not read.
#include "cache/ViewerCache.h"

#include "cache/CacheEntry.h"
#include "copies/Unpack.h"
#include "labelling/LabelsSideFile.h"
#include "sets/FileFacts.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

// Makes and empties the cache the viewer reads from. Preparing a set derives a folder from the
// source's identity, and either reuses what is there or judges the source by its header and places
// a copy or link. Both ways then meet: the cached set is measured, its old side file removed and a
// new one written when there are labels. A plain set that already has its own side file can leave
// early and bypass the cache. Clearing walks the same root and touches the folders that carry an
// entry's name.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool endsInIdx(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    // std::tolower is undefined for a negative char, so bytes from 0x80 up are made unsigned
    // first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.ends_with(".idx");
}

// The reasons the viewer would not show the set.
Result<void> openable(const FileFacts& facts, const std::string& images) {
    // Tested first, so a label file gets advice on --labels instead of the general refusal below.
    if (facts.isLabels())
        return {Outcome::Problems, "\"" + images +
                                       "\" is a label file (0x801), not an image set; give it "
                                       "with --labels and the images first"};
    if (!facts.viewerStreams) {
        const auto problems = facts.contentProblems();
        return {Outcome::Problems, "\"" + images + "\" is not an image set the viewer opens" +
                                       (problems.empty() ? "" : ": " + problems.front())};
    }
    return {};
}

// A new cache folder with the record of its source, then the plain set under its own name,
// unpacked or a link to a plain source; the set, moved there complete, makes the entry whole.
Result<void> placeSet(const std::string& images, const FileFacts& facts, const CacheSource& source,
                      const fs::path& cached, bool transpose) {
    // The folder must exist before its record, and the record before the set: a set in place is
    // what marks the entry as whole.
    const fs::path folder = cached.parent_path();
    if (Result<void> r = makeCacheEntry(folder); !r.ok()) return r;
    std::error_code error;
    const std::string name = cached.filename().string();
    if (Result<void> r =
            recordCacheSource(folder, source, name, fs::absolute(images, error).string());
        !r.ok())
        return r;
    // Unpacked or transposed pixels differ from the source's bytes, so they need a file of their
    // own; otherwise a link is enough.
    if (facts.compression != Compression::None || transpose)
        return unpack(images, cached.string(), false, transpose);
    // The target is made absolute because a relative one would be resolved from the cache folder,
    // not from the working directory.
    fs::create_symlink(fs::absolute(images, error), cached, error);
    if (error) return unwritable(cached.string(), error.message());
    return {};
}

void addProblems(const FileFacts& facts, const std::string& name, const ProblemNote& note) {
    if (!note) return;
    for (const std::string& problem : facts.contentProblems()) note(name + ": " + problem);
}

}  // namespace

// Works on the bare name first, then tests the candidates in the images' own folder.
// "train-images.idx" tries "train-labels.idx", "train-images-labels.idx" and
// "train-images.labels.idx".
LabelsBeside labelsBeside(const std::string& images) {
    const fs::path path(images);
    std::string name = path.filename().string();
    if (name.ends_with(".gz") || name.ends_with(".xz")) name.resize(name.size() - 3);
    LabelsBeside beside;
    std::string family = name;
    // Each pass leaves one occurrence fewer, since neither replacement brings back the text it
    // replaces, so the inner loop ends.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"images", "labels"},
                                   std::pair<std::string, std::string>{"idx3", "idx1"}})
        for (std::size_t at; (at = family.find(from)) != std::string::npos;)
            family.replace(at, from.size(), to);
    // An unchanged name would offer the image set as its own labels.
    if (family != name) beside.tried.push_back(family);
    if (endsInIdx(name)) {
        // Cuts the four characters of the suffix, whatever their case: "A.IDX" gives
        // "A-labels.idx".
        const std::string stem = name.substr(0, name.size() - 4);
        beside.tried.push_back(stem + "-labels.idx");
        beside.tried.push_back(stem + ".labels.idx");
    }
    // The name outranks the compression: a .xz file of the first name is taken before a plain file
    // of the second.
    for (const std::string& tried : beside.tried)
        for (const char* compression : {"", ".gz", ".xz"}) {
            const std::string candidate = (path.parent_path() / (tried + compression)).string();
            if (isRegularFile(candidate)) {
                beside.found = candidate;
                return beside;
            }
        }
    return beside;
}

std::string triedNames(const std::vector<std::string>& tried) {
    if (tried.empty()) return "no name to try: the name holds neither \"images\" nor \".idx\"";
    std::string said = "tried ";
    for (std::size_t k = 0; k < tried.size(); ++k) said += (k ? ", " : "") + tried[k];
    return said + " (each plain, .gz or .xz)";
}

Result<ViewerSet> prepareForViewer(const OpenJob& job, const ProblemNote& note) {
    ViewerSet set;
    const Result<CacheSource> identity = cacheSource(job.images);
    if (!identity.ok()) return identity.error();
    const CacheSource& origin = *identity;
    if (Result<void> r = checkCacheRoot(job.cacheRoot); !r.ok()) return r;
    // The key stands for the source alone, so the suffix keeps a transposed copy apart from the
    // untransposed one.
    const fs::path folder = fs::path(job.cacheRoot) / (origin.key + (job.transpose ? "-t" : ""));
    const fs::path cached = folder / cachedSetName(job.images);
    // noLabels wins over labels that were given.
    set.labels = job.noLabels ? std::nullopt : job.labels;
    // When nothing is found the labels stay empty, but the names tried are kept for the caller's
    // message.
    if (!job.noLabels && !job.labels) {
        LabelsBeside beside = labelsBeside(job.images);
        set.labels = beside.found;
        set.labelsTried = std::move(beside.tried);
    }
    set.reused = isCacheEntry(folder, origin, cached.filename().string());
    if (!set.reused) {
        // Compressed data is not measured here; the unpacked copy is measured below, which saves a
        // pass over the source.
        const Result<FileFacts> source = inspectFile(job.images, {.measureCompressedData = false});
        if (!source.ok()) return source.error();
        if (Result<void> r = openable(*source, job.images); !r.ok()) return r;
        if (source->nameProblem && note) note(job.images + ": " + *source->nameProblem);
        // A plain set with its own side file, and no labels to show instead, opens as it is.
        const Result<std::string> beside = sideFileBeside(job.images);
        const bool ownSideFile = beside.ok() && isRegularFile(*beside);
        // The viewer would read this set's side file as it stands, so each condition rules out a
        // change: other labels, turned pixels, unpacking or a name without .idx. Nothing is
        // written in this case.
        if (!set.labels && !job.transpose && source->compression == Compression::None &&
            endsInIdx(job.images) && ownSideFile) {
            addProblems(*source, job.images, note);
            set.idx = job.images;
            return set;
        }
        if (Result<void> r = placeSet(job.images, *source, origin, cached, job.transpose); !r.ok())
            return r;
    }
    // New and reused entries both come through here, so a set's problems are told on a repeated
    // open too. The messages carry the user's path, not the cache's.
    const Result<FileFacts> facts = inspectFile(cached.string());
    if (!facts.ok()) return facts.error();
    if (Result<void> r = openable(*facts, job.images); !r.ok()) return r;
    addProblems(*facts, job.images, note);
    set.idx = cached.string();
    // Ours, labels of an earlier open: made anew, never written through.
    ::unlink((folder / cachedSideName(cached.filename().string())).c_str());
    // Returning after the removal above keeps the labels of an earlier open from showing in one
    // without labels.
    if (!set.labels) return set;
    // The count is of whole items measured in the cached set, not the number its header announces.
    LabelsJob labels{.images = set.idx,
                     .labels = *set.labels,
                     .valuesCsv = job.values,
                     .names = job.names,
                     .namesRead = job.namesRead,
                     .imageCount = facts->wholeItems,
                     .force = true};
    if (Result<void> r = writeLabelsSideFile(labels).status(); !r.ok()) return r;
    return set;
}

Result<std::uint64_t> clearCache(const std::string& cacheRoot) {
    std::uint64_t freed = 0;
    // The refusal is rebuilt with its outcome kept, to add that the cache is untouched.
    if (Result<void> r = checkCacheRoot(cacheRoot); !r.ok())
        return {r.outcome, r.message + "; nothing was removed"};
    std::error_code error;
    // The link itself is looked at, not its target. A root that does not exist is a success with 0
    // bytes freed.
    if (!fs::exists(fs::symlink_status(cacheRoot, error))) return freed;
    for (fs::directory_iterator it(cacheRoot, error), end; !error && it != end;
         it.increment(error)) {
        // is_directory follows links, so links are ruled out separately; otherwise files outside
        // the cache could be removed through one.
        if (!it->is_directory(error) || it->is_symlink(error) ||
            !isCacheEntryName(it->path().filename().string()))
            continue;
        freed += removeCacheFiles(it->path());
        fs::remove(it->path(), error);  // only when nothing else is in it
        // A folder that still holds other files fails to go, and that error would end the loop,
        // whose condition reads the same variable.
        error.clear();
    }
    // An error left here comes from opening or advancing the listing, as those of single folders
    // were cleared.
    if (error) return unwritable(cacheRoot, error.message());
    fs::remove(cacheRoot, error);  // only when empty
    return freed;
}

}  // namespace tesselo
