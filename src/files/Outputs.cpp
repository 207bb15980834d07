// Temporaries named for the signal-time cleanup; a folder's files written plainly and synced
// once; an earlier export swapped out in one rename, then removed as its manifest lists.
#include "files/Outputs.h"

#include "files/ExportFolder.h"
#include "files/Paths.h"
#include "files/Temporaries.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

namespace tesselo {

namespace fs = std::filesystem;

namespace {

// A file written again, in place or anew under a number the old one had, shows a new
// change time.
struct Seen {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};

    bool operator==(const Seen& other) const {
        return present == other.present && device == other.device && inode == other.inode &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// By the name a move lands on; written before any work, read at the end, both on the
// command's own thread.
std::map<std::string, Seen>& seenBeforeWork() {
    static std::map<std::string, Seen> seen;
    return seen;
}

std::optional<Seen> seenAt(const std::string& landing) {
    const auto it = seenBeforeWork().find(landing);
    if (it == seenBeforeWork().end()) return std::nullopt;
    return it->second;
}

Seen standing(const std::string& landing) {
    struct stat info {};
    if (::lstat(landing.c_str(), &info) != 0) return {};
    return {true, info.st_dev, info.st_ino, info.st_ctim};
}

// Whether what stands at `landing` now is what stood there before any work.
bool unchanged(const std::string& landing) {
    const auto before = seenAt(landing);
    if (!before) return true;  // not planned: nothing to hold to
    return standing(landing) == *before;
}

}  // namespace

void noteOutputBeforeWork(const std::string& target) {
    const std::string landing = linkTarget(target);
    seenBeforeWork()[landing] = standing(landing);
}

OutputFile::OutputFile(const std::string& target, bool replace)
    : target_(target), replace_(replace) {
    // Only now, with the inputs read, is what stopped runs left here ours to clear.
    temporaries::removeStale(linkTarget(target));
    const temporaries::SignalsHeld held;
    file_ =
        std::make_unique<AtomicFile>(target, true, temporaries::templateFor(linkTarget(target)));
    if (!file_->tempPath().empty()) temporaries::add(file_->tempPath());
}

OutputFile::~OutputFile() {
    if (!file_->tempPath().empty()) temporaries::remove(file_->tempPath());
}

Result<void> OutputFile::commit() {
    OutputFile* const self[] = {this};
    return commitOutputs(self);
}

// A file there is swapped out under the temporary's name when replacing is allowed, so that
// it can come back; otherwise the name must still be free.
Result<void> OutputFile::place() {
    const char* temp = file_->tempPath().c_str();
    const char* target = file_->target().c_str();
    struct stat info {};
    // A file written at the name while the command ran is not the command's to replace.
    if (!unchanged(file_->target()))
        return {Outcome::Unwritable, named(target_) + " changed while the command ran and was " +
                                         "not replaced" +
                                         (replace_ ? "" : " (--force replaces it)")};
    if (replace_ && ::lstat(target, &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return {Outcome::Unwritable,
                    named(target_) + " is no longer a file; nothing was replaced"};
        if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
            placed_ = Placed::Swapped;
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) return unwritable(target_, std::strerror(errno));
        // A file system that cannot swap two names: replaced in one rename, for good.
        if (::rename(temp, target) != 0) return unwritable(target_, std::strerror(errno));
        placed_ = Placed::ReplacedForGood;
        return {};
    }
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
        placed_ = Placed::Renamed;
        return {};
    }
    if (errno == EINVAL || errno == ENOSYS) {
        // link() refuses an existing name as RENAME_NOREPLACE does.
        if (::link(temp, target) == 0) {
            placed_ = Placed::Linked;
            return {};
        }
    }
    if (errno == EEXIST)
        return {Outcome::Unwritable,
                named(target_) + " appeared while the command ran and was " +
                    (replace_ ? "not replaced" : "not replaced (--force replaces it)")};
    return unwritable(target_, std::strerror(errno));
}

void OutputFile::undo() {
    const char* temp = file_->tempPath().c_str();
    const char* target = file_->target().c_str();
    if (placed_ == Placed::Swapped)
        ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE);
    else if (placed_ == Placed::Renamed)
        ::renameat2(AT_FDCWD, target, AT_FDCWD, temp, RENAME_NOREPLACE);
    else if (placed_ == Placed::Linked)
        ::unlink(target);
    placed_ = Placed::No;  // the temporary holds the new file again, removed with it
}

// Every output is in place: what the temporary's name still holds (the file replaced, or a
// second name of the new one) goes.
void OutputFile::settle() {
    if (placed_ == Placed::Swapped || placed_ == Placed::Linked)
        ::unlink(file_->tempPath().c_str());
    temporaries::remove(file_->tempPath());
    file_->release();
}

Result<void> commitOutputs(std::span<OutputFile* const> outputs) {
    for (OutputFile* out : outputs)
        if (Result<void> r = out->aboutTarget(out->file_->seal()); !r.ok()) return r;
    // A signal waits until the outputs are all in place or all back.
    const temporaries::SignalsHeld held;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (Result<void> r = outputs[k]->place(); !r.ok()) {
            for (std::size_t j = k; j-- > 0;) outputs[j]->undo();
            if (k > 0) r.message += "; every output is as it was";
            return r;
        }
    }
    for (OutputFile* out : outputs) out->settle();
    return {};
}

OutputFolder::OutputFolder(const std::string& target) : target_(landing(target)) {}

OutputFolder::~OutputFolder() {
    if (temp_.empty()) return;
    std::error_code error;
    fs::remove_all(temp_, error);
    temporaries::remove(temp_.string());
}

Result<void> OutputFolder::open() {
    temporaries::removeStale(target_.string());
    const temporaries::SignalsHeld held;
    std::string name = temporaries::templateFor(target_.string());
    if (!::mkdtemp(name.data())) return unwritable(target_.string(), std::strerror(errno));
    temp_ = name;
    temporaries::add(name);
    if (Result<void> r = put(temporaries::kFolderMark, {}, O_EXCL); !r.ok()) return r;
    // mkdtemp makes 0700; the finished folder gets what the user's umask gives any folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(name.c_str(), 0777 & ~mask);
    return {};
}

Result<void> OutputFolder::write(const std::string& relative, std::span<const std::uint8_t> bytes) {
    return put(relative, bytes, O_EXCL);
}

Result<void> OutputFolder::append(const std::string& relative,
                                  std::span<const std::uint8_t> bytes) {
    return put(relative, bytes, O_APPEND);
}

Result<void> OutputFolder::put(const std::string& relative, std::span<const std::uint8_t> bytes,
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

Result<void> OutputFolder::commit() {
    if (::unlink((temp_ / temporaries::kFolderMark).c_str()) != 0)
        return unwritable(target_.string(), std::strerror(errno));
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
    // Only an earlier export the plan saw here (which it lets through with --force alone)
    // is swapped out; a folder that appeared meanwhile is not ours.
    const auto before = seenAt(target_.string());
    if (!before || !before->present || !unchanged(target_.string()))
        return {Outcome::Unwritable,
                named(target_) + " changed while the command ran and was not replaced"};
    // The plan found an earlier export here; what stands here now is checked again, and
    // what its manifest lists is what goes.
    const Result<std::vector<fs::path>> old = earlierExport(target_);
    if (!old.ok())
        return {old.error().outcome,
                named(target_) + " changed: " + old.error().message + "; nothing was replaced"};
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0)
        return unwritable(target_.string(), std::strerror(errno));
    // temp_ now holds the earlier export: remove exactly what its manifest lists.
    std::error_code error;
    for (const fs::path& file : *old)
        for (fs::path p = file; !p.empty(); p = p.parent_path())
            fs::remove(temp_ / p, error);  // a folder goes once its pictures have gone
    fs::remove(temp_ / "manifest.csv", error);
    fs::remove(temp_, error);
    temporaries::remove(temp_.string());
    temp_.clear();
    return {};
}

OutputFile& CommandOutputs::add(const std::string& path) {
    outputs_.push_back({path, std::make_unique<OutputFile>(path, replace_), path});
    return *outputs_.back().file;
}

void CommandOutputs::say(const std::string& path, std::string words) {
    for (Output& output : outputs_)
        if (output.path == path) output.said = std::move(words);
}

Result<std::vector<std::string>> CommandOutputs::commit() {
    std::vector<OutputFile*> files;
    for (const Output& output : outputs_) {
        if (Result<void> r = output.file->status(); !r.ok()) return r;  // moves nothing
        files.push_back(output.file.get());
    }
    if (Result<void> r = commitOutputs(files); !r.ok()) return r;
    std::vector<std::string> said;
    for (const Output& output : outputs_) said.push_back(output.said);
    return said;
}

}  // namespace tesselo
