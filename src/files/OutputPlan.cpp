// Identities by stat() after following links; temporaries named for the signal-time
// cleanup; an earlier export swapped out in one rename, then removed as its manifest lists.
#include "files/OutputPlan.h"

#include "files/Temporaries.h"
#include "files/WholeFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <set>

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

// Where an output lands, as one spelling: its link target, made absolute and normal.
fs::path landing(const std::string& path) {
    std::error_code error;
    fs::path p = fs::weakly_canonical(fs::absolute(linkTarget(path), error), error);
    if (!p.has_filename()) p = p.parent_path();  // "dir/" and "dir" are one folder
    return p;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end() && path != folder;
}

// The files an export's manifest lists, relative to its folder.
std::optional<std::vector<fs::path>> listedFiles(const fs::path& dir) {
    std::string text;
    if (!readWholeFile((dir / "manifest.csv").string(), text).ok()) return std::nullopt;
    std::vector<fs::path> files;
    std::size_t column = std::string::npos;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        for (std::size_t at = 0;;) {
            const std::size_t comma = line.find(',', at);
            cells.push_back(line.substr(at, comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (column == std::string::npos) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                if (cells[c] == "file") column = c;
            if (column == std::string::npos) return std::nullopt;
        } else if (!line.empty() && column < cells.size()) {
            const fs::path file = fs::path(cells[column]).lexically_normal();
            if (file.is_absolute() || file.empty() || *file.begin() == "..") return std::nullopt;
            files.push_back(file);
        }
    }
    return files;
}

std::string named(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

Result checkOutput(const std::string& path, OutputKind kind, bool force) {
    const std::string target = linkTarget(path);
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return {};
    const bool folder = S_ISDIR(info.st_mode);
    if (kind == OutputKind::File && !S_ISREG(info.st_mode))
        return {Outcome::Unwritable, named(path) + (folder ? " is a folder" : " is not a file") +
                                         "; name a file to write"};
    if (kind == OutputKind::ExportFolder && !folder)
        return {Outcome::Unwritable, named(path) + " exists and is not a folder"};
    if (!force) return {Outcome::Unwritable, named(path) + " exists; --force replaces it"};
    if (kind == OutputKind::ExportFolder)
        if (const auto inTheWay = notAnExport(target))
            return {Outcome::Unwritable, named(path) +
                                             " is not a folder that export made: " + *inTheWay +
                                             " (--force replaces only an earlier export)"};
    return {};
}

}  // namespace

std::optional<std::string> notAnExport(const fs::path& dir) {
    // Without a readable manifest nothing in the folder is ours.
    const auto files = listedFiles(dir);
    std::set<fs::path> ours;
    if (files) ours.insert("manifest.csv");
    for (const fs::path& file : files ? *files : std::vector<fs::path>{})
        for (fs::path p = file; !p.empty(); p = p.parent_path()) ours.insert(p);
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; it != end; it.increment(error)) {
        if (error) return named(dir) + " cannot be listed: " + error.message();
        const fs::path relative = it->path().lexically_relative(dir);
        const bool linked = it->is_symlink(error);
        if (linked || !ours.contains(relative)) return named(it->path()) + " is in the way";
    }
    if (error) return named(dir) + " cannot be listed: " + error.message();
    if (!files) return "it holds no manifest.csv of an export";
    return std::nullopt;
}

void OutputPlan::addInput(const std::string& path) {
    inputs_.push_back(path);
}

void OutputPlan::addOutput(const std::string& path, OutputKind kind) {
    outputs_.push_back({path, kind});
}

Result OutputPlan::check() const {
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
            if (landing(outputs_[j].path) == lands)
                return {Outcome::Usage, named(out.path) +
                                            " is named as two outputs; give each "
                                            "its own name"};
    }
    for (const Output& out : outputs_) {
        if (Result r = checkOutput(out.path, out.kind, force_); !r.ok()) return r;
        temporaries::removeStale(linkTarget(out.path));
    }
    return {};
}

OutputFile::OutputFile(const std::string& target)
    : target_(target), file_(target, true, temporaries::templateFor(linkTarget(target))) {
    if (!file_.tempPath().empty()) temporaries::add(file_.tempPath());
}

OutputFile::~OutputFile() {
    if (!file_.tempPath().empty()) temporaries::remove(file_.tempPath());
}

Result OutputFile::commit() {
    if (!file_.commit()) return unwritable(target_, file_.error());
    return {};
}

OutputFolder::OutputFolder(const std::string& target) : target_(landing(target)) {}

OutputFolder::~OutputFolder() {
    if (temp_.empty()) return;
    std::error_code error;
    fs::remove_all(temp_, error);
    temporaries::remove(temp_.string());
}

Result OutputFolder::open() {
    std::string name = temporaries::templateFor(target_.string());
    if (!::mkdtemp(name.data())) return unwritable(target_.string(), std::strerror(errno));
    temp_ = name;
    temporaries::add(name);
    // mkdtemp makes 0700; the finished folder gets what the user's umask gives any folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(name.c_str(), 0777 & ~mask);
    return {};
}

Result OutputFolder::write(const std::string& relative, std::span<const std::uint8_t> bytes) {
    return put(relative, bytes, O_EXCL);
}

Result OutputFolder::append(const std::string& relative, std::span<const std::uint8_t> bytes) {
    return put(relative, bytes, O_APPEND);
}

Result OutputFolder::put(const std::string& relative, std::span<const std::uint8_t> bytes,
                         int mode) {
    const fs::path path = temp_ / relative;
    if (const fs::path folder = path.parent_path(); folder != temp_ && !folders_.contains(folder)) {
        std::error_code error;
        fs::create_directories(folder, error);
        folders_.insert(folder);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0666);
    if (fd < 0) return unwritable((target_ / relative).string(), std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int why = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return unwritable((target_ / relative).string(), std::strerror(why));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return unwritable((target_ / relative).string(), std::strerror(errno));
    return {};
}

Result OutputFolder::commit() {
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int why = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) return unwritable(target_.string(), std::strerror(why));
    // An earlier export (checked by the plan) is swapped out in the same step.
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        temporaries::remove(temp_.string());
        temp_.clear();
        return {};
    }
    if (errno != EEXIST) return unwritable(target_.string(), std::strerror(errno));
    if (const auto inTheWay = notAnExport(target_))
        return {Outcome::Unwritable,
                named(target_) + " changed: " + *inTheWay + "; nothing was replaced"};
    const auto old = listedFiles(target_);
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0)
        return unwritable(target_.string(), std::strerror(errno));
    // temp_ now holds the earlier export: remove exactly what its manifest lists.
    std::error_code error;
    for (const fs::path& file : old ? *old : std::vector<fs::path>{})
        for (fs::path p = file; !p.empty(); p = p.parent_path())
            fs::remove(temp_ / p, error);  // a folder goes once its pictures have gone
    fs::remove(temp_ / "manifest.csv", error);
    fs::remove(temp_, error);
    temporaries::remove(temp_.string());
    temp_.clear();
    return {};
}

}  // namespace tesselo
