// The source is looked at once, by its header, before anything is made; the set is then
// judged on the plain copy in the cache, whose data is measured and not read.
#include "jobs/ViewerCache.h"

#include "jobs/LabelsSideFile.h"
#include "jobs/Unpack.h"
#include "sets/FileFacts.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

// The cache folder's name: the source's device, inode, size and modification time.
std::optional<std::string> folderKey(const std::string& images, std::string& error) {
    struct stat info {};
    if (::stat(images.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    char key[96];
    std::snprintf(
        key, sizeof key, "%llx-%llx-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
        static_cast<unsigned long long>(info.st_ino), static_cast<unsigned long long>(info.st_size),
        static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
            static_cast<unsigned long long>(info.st_mtim.tv_nsec));
    return key;
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool endsInIdx(const std::string& path) {
    std::string name = fs::path(path).filename().string();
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

// The plain set in the cache folder: unpacked, or a link to a plain source.
Result placeSet(const std::string& images, const FileFacts& facts, const fs::path& cached,
                bool transpose) {
    std::error_code error;
    fs::create_directories(cached.parent_path(), error);
    if (error) return unwritable(cached.parent_path().string(), error.message());
    if (facts.compression != Compression::None || transpose)
        return unpack(images, cached.string(), false, transpose);
    fs::create_symlink(fs::absolute(images, error), cached, error);
    if (error) return unwritable(cached.string(), error.message());
    return {};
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
    const auto key = folderKey(job.images, error);
    if (!key) return unreadable(job.images, error);
    const fs::path folder = fs::path(job.cacheRoot) / (*key + (job.transpose ? "-t" : ""));
    const fs::path cached = folder / "set.idx";
    set.labels = job.noLabels ? std::nullopt : job.labels ? job.labels : labelsBeside(job.images);
    std::error_code missing;
    set.reused = fs::exists(cached, missing);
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
        if (Result r = placeSet(job.images, *source, cached, job.transpose); !r.ok()) return r;
    }
    const auto facts = inspectFile(cached.string(), error);
    if (!facts) return unreadable(job.images, error);
    if (Result r = openable(*facts, job.images); !r.ok()) return r;
    addProblems(*facts, job.images, set);
    set.idx = cached.string();
    const fs::path side = folder / "set.txt";
    if (!set.labels) {
        fs::remove(side, missing);  // ours: labels of an earlier open
        return {};
    }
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
    static const std::regex ours("[0-9a-f]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+(-t)?");
    static const std::regex files("set\\.(idx|txt)|\\.set\\.(idx|txt)\\.tesselo-[0-9]+-.*");
    std::error_code error;
    if (!fs::exists(cacheRoot, error)) return {};
    for (fs::directory_iterator it(cacheRoot, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_directory(error) || it->is_symlink(error) ||
            !std::regex_match(it->path().filename().string(), ours))
            continue;
        for (fs::directory_iterator file(it->path(), error); !error && file != end;
             file.increment(error)) {
            if (!std::regex_match(file->path().filename().string(), files)) continue;
            if (file->is_regular_file(error) && !file->is_symlink(error))
                freed += file->file_size(error);
            fs::remove(file->path(), error);
        }
        error.clear();
        fs::remove(it->path(), error);  // only when nothing else is in it
        error.clear();
    }
    if (error) return unwritable(cacheRoot, error.message());
    fs::remove(cacheRoot, error);  // only when empty
    return {};
}

}  // namespace tesselo
