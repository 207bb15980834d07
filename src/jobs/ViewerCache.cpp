// The source is looked at once, by its header, before anything is made; the set is then
// judged on the plain copy in the cache, whose data is measured and not read.
#include "jobs/ViewerCache.h"

#include "jobs/CacheEntry.h"
#include "jobs/LabelsSideFile.h"
#include "jobs/Unpack.h"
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

// Gives the viewer a plain set to open, either the source where it lies or a copy or link in a
// cache folder named by the source's key, and empties that cache again. prepareForViewer reuses a
// folder that isCacheEntry accepts; otherwise it checks the source and has placeSet fill the
// folder. Whichever way the cached set came about, it is then inspected itself and its labels'
// side file made anew.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool endsInIdx(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.ends_with(".idx");
}

// The reasons the viewer would not show the set.
Result openable(const FileFacts& facts, const std::string& images) {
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

// The plain set in a new cache folder, unpacked or a link to a plain source, then the record
// of its source, which makes the entry whole.
Result placeSet(const std::string& images, const FileFacts& facts, const CacheSource& source,
                const fs::path& folder, bool transpose) {
    if (Result r = makeCacheEntry(folder); !r.ok()) return r;
    const fs::path cached = folder / "set.idx";
    std::error_code error;
    if (facts.compression != Compression::None || transpose) {
        if (Result r = unpack(images, cached.string(), false, transpose); !r.ok()) return r;
    } else {
        // The target must be absolute, since a relative one would be resolved from the cache
        // folder and not from the working directory.
        fs::create_symlink(fs::absolute(images, error), cached, error);
        if (error) return unwritable(cached.string(), error.message());
    }
    return recordCacheSource(folder, source, fs::absolute(images, error).string());
}

void addProblems(const FileFacts& facts, const std::string& name, ViewerSet& set) {
    for (const std::string& problem : facts.contentProblems())
        set.problems.push_back(name + ": " + problem);
}

}  // namespace

std::optional<std::string> labelsBeside(const std::string& images) {
    const fs::path path(images);
    std::string name = path.filename().string();
    const std::string original = name;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"images", "labels"},
                                   std::pair<std::string, std::string>{"idx3", "idx1"}})
        for (std::size_t at; (at = name.find(from)) != std::string::npos;)
            name.replace(at, from.size(), to);
    // A name with nothing to replace would lead back to the images file itself as its own labels.
    if (name == original) return std::nullopt;
    if (name.ends_with(".gz") || name.ends_with(".xz")) name.resize(name.size() - 3);
    for (const char* compression : {"", ".gz", ".xz"}) {
        const std::string candidate = (path.parent_path() / (name + compression)).string();
        if (isRegularFile(candidate)) return candidate;
    }
    return std::nullopt;
}

Result prepareForViewer(const OpenJob& job, ViewerSet& set) {
    std::string error;
    const auto origin = cacheSource(job.images, error);
    if (!origin) return unreadable(job.images, error);
    if (Result r = checkCacheRoot(job.cacheRoot); !r.ok()) return r;
    // The suffix keeps a transposed copy apart from the untransposed one of the same source, so
    // neither is reused for the other.
    const fs::path folder = fs::path(job.cacheRoot) / (origin->key + (job.transpose ? "-t" : ""));
    const fs::path cached = folder / "set.idx";
    // noLabels wins over labels given by name, and those win over labels found beside the images.
    set.labels = job.noLabels ? std::nullopt : job.labels ? job.labels : labelsBeside(job.images);
    set.reused = isCacheEntry(folder, *origin);
    if (!set.reused) {
        const auto source = inspectFile(job.images, error, {.measureCompressedData = false});
        if (!source) return unreadable(job.images, error);
        if (Result r = openable(*source, job.images); !r.ok()) return r;
        if (source->nameProblem) set.problems.push_back(job.images + ": " + *source->nameProblem);
        // A plain set with its own side file, and no labels to show instead, opens as it is.
        std::string beside;
        const bool ownSideFile = sideFileBeside(job.images, beside).ok() && isRegularFile(beside);
        if (!set.labels && !job.transpose && source->compression == Compression::None &&
            endsInIdx(job.images) && ownSideFile) {
            addProblems(*source, job.images, set);
            set.idx = job.images;
            return {};
        }
        if (Result r = placeSet(job.images, *source, *origin, folder, job.transpose); !r.ok())
            return r;
    }
    const auto facts = inspectFile(cached.string(), error);
    if (!facts) return unreadable(job.images, error);
    if (Result r = openable(*facts, job.images); !r.ok()) return r;
    addProblems(*facts, job.images, set);
    set.idx = cached.string();
    // Ours, labels of an earlier open: made anew, never written through.
    ::unlink((folder / "set.txt").c_str());
    // Comes after the unlink, so that opening without labels does not show those of an earlier
    // open.
    if (!set.labels) return {};
    LabelsJob labels{.images = set.idx,
                     .labels = *set.labels,
                     .valuesCsv = job.values,
                     .names = job.names,
                     .force = true};
    std::string sideFile;
    return writeLabelsSideFile(labels, sideFile);
}

Result clearCache(const std::string& cacheRoot, std::uint64_t& freed) {
    freed = 0;
    if (Result r = checkCacheRoot(cacheRoot); !r.ok())
        return {r.outcome, r.message + "; nothing was removed"};
    std::error_code error;
    // symlink_status looks at the root itself, so a dangling link still counts as present. A root
    // that does not exist is a success with nothing freed.
    if (!fs::exists(fs::symlink_status(cacheRoot, error))) return {};
    for (fs::directory_iterator it(cacheRoot, error), end; !error && it != end;
         it.increment(error)) {
        // is_directory follows links, so the separate link test is what keeps a link to a folder
        // elsewhere from being emptied.
        if (!it->is_directory(error) || it->is_symlink(error) ||
            !isCacheEntryName(it->path().filename().string()))
            continue;
        for (fs::directory_iterator file(it->path(), error); !error && file != end;
             file.increment(error)) {
            if (!isCacheFileName(file->path().filename().string())) continue;
            // A link adds nothing to the sum, as removing it leaves the source's data in place;
            // the remove below deletes the link, not its target.
            if (file->is_regular_file(error) && !file->is_symlink(error))
                freed += file->file_size(error);
            fs::remove(file->path(), error);
        }
        // Both loops stop on a set error, so it is cleared after each folder: one file or folder
        // that cannot be removed does not end the walk over the others.
        error.clear();
        fs::remove(it->path(), error);  // only when nothing else is in it
        error.clear();
    }
    // Errors inside the folders were cleared above, so one left here comes from opening or walking
    // the root.
    if (error) return unwritable(cacheRoot, error.message());
    fs::remove(cacheRoot, error);  // only when empty
    return {};
}

}  // namespace tesselo
