// Identities by stat() after following links; each output checked against the inputs, the
// other outputs and what is already there.
#include "files/OutputPlan.h"

#include "files/ExportFolder.h"
#include "files/Outputs.h"
#include "files/Paths.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}

// Whether `path` lies inside `folder`, both as they land, and is not the folder itself.
bool inside(const fs::path& path, const fs::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end() && path != folder;
}

// A new output needs a folder to land in, found before any work rather than after it.
Result<void> folderFor(const std::string& path, const std::string& target) {
    fs::path where(target);
    if (!where.has_filename()) where = where.parent_path();  // "dir/" is the folder "dir"
    const fs::path parent = where.parent_path();
    struct stat info {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &info) != 0)
        return unwritable(path, std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return unwritable(path, std::strerror(ENOTDIR));
    return {};
}

// What a name leads to that is neither a file nor a folder, in words; empty for those.
std::string notAFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    if (S_ISFIFO(info.st_mode)) return "a pipe";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return {};
}

Result<void> checkOutput(const std::string& path, OutputKind kind, bool force) {
    // A device or a pipe is known by following the links: /dev/stdout leads through
    // /proc to a name that is no path at all.
    if (const std::string what = notAFile(path); !what.empty())
        return {Outcome::Unwritable, named(path) + " is " + what +
                                         ", not a file; name a file to write (outputs are "
                                         "moved into place whole)"};
    const std::string target = linkTarget(path);
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        // A link to nothing is a name in the way like any other.
        if (!force && target != path && ::lstat(path.c_str(), &info) == 0)
            return {Outcome::Unwritable,
                    named(path) + " exists (a link to a missing file); --force replaces it"};
        return folderFor(path, target);
    }
    const bool folder = S_ISDIR(info.st_mode);
    if (kind == OutputKind::File && !S_ISREG(info.st_mode))
        return {Outcome::Unwritable, named(path) + (folder ? " is a folder" : " is not a file") +
                                         "; name a file to write"};
    if (kind == OutputKind::ExportFolder && !folder)
        return {Outcome::Unwritable, named(path) + " exists and is not a folder"};
    if (!force) return {Outcome::Unwritable, named(path) + " exists; --force replaces it"};
    if (kind == OutputKind::ExportFolder)
        if (Result<void> r = earlierExport(target).status(); !r.ok())
            return {r.outcome, named(path) + " is not a folder that export made: " + r.message +
                                   " (--force replaces only an earlier export)"};
    return {};
}

// A name that can only fail at the end, after all the work: caught before anything is read.
Result<void> wellFormed(const std::string& path, OutputKind kind) {
    if (path.empty()) return {Outcome::Usage, "an output's name is empty; name a file to write"};
    if (kind == OutputKind::File && path.back() == '/')
        return {Outcome::Usage, named(path) +
                                    " ends in /, as a folder's name does; name a file "
                                    "to write"};
    return {};
}

}  // namespace

void OutputPlan::addInput(const std::string& path) {
    inputs_.push_back(path);
}

void OutputPlan::addOutput(const std::string& path, OutputKind kind) {
    outputs_.push_back({path, kind});
}

Result<void> OutputPlan::check() const {
    for (const Output& out : outputs_)
        if (Result<void> r = wellFormed(out.path, out.kind); !r.ok()) return r;
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        const Output& out = outputs_[k];
        const auto id = identity(out.path);
        const fs::path lands = landing(out.path);
        for (const std::string& input : inputs_) {
            if (id && identity(input) == id)
                return {Outcome::Usage,
                        named(out.path) + " is the input itself; name another output"};
            if (out.kind == OutputKind::ExportFolder && inside(landing(input), lands))
                return {Outcome::Usage, "the input " + named(input) + " is inside the output " +
                                            named(out.path) + "; name another output"};
        }
        for (std::size_t j = 0; j < k; ++j)
            if (landing(outputs_[j].path) == lands || (id && identity(outputs_[j].path) == id))
                return {Outcome::Usage, named(out.path) +
                                            " is named as two outputs; give each "
                                            "its own name"};
    }
    for (const Output& out : outputs_)
        if (Result<void> r = checkOutput(out.path, out.kind, force_); !r.ok()) return r;
    for (const Output& out : outputs_)
        noteOutputBeforeWork(out.kind == OutputKind::File ? out.path : landing(out.path).string());
    return {};
}

}  // namespace tesselo
