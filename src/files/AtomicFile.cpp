// Temporary file beside the target, every write checked, fsync, then rename (or link, when
// an existing target must not be replaced, so that no race can overwrite it).
#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tesselo {
namespace {

// Mode of the new file: that of the file it replaces, or what the user's umask allows.
mode_t newFileMode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string linkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    std::error_code error;
    // A chain too long is left as it is: the rename then replaces the link.
    for (int hops = 0; hops < 40 && fs::is_symlink(p, error); ++hops) {
        const fs::path next = fs::read_symlink(p, error);
        if (error) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.string();
}

AtomicFile::AtomicFile(const std::string& target, bool replace, const std::string& tempTemplate)
    : target_(linkTarget(target)), replace_(replace) {
    const std::filesystem::path p(target_);
    const auto dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    temp_ = tempTemplate.empty() ? (dir / ("." + p.filename().string() + ".XXXXXX")).string()
                                 : tempTemplate;
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        temp_.clear();
        fail(std::strerror(errno));
        return;
    }
    ::fchmod(fd_, newFileMode(target_));
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

const Result<void>& AtomicFile::fail(const std::string& reason) {
    if (status_.ok()) status_ = {Outcome::Unwritable, reason};
    return status_;
}

const Result<void>& AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!status_.ok()) return status_;
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(std::strerror(n < 0 ? errno : ENOSPC));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return status_;
}

const Result<void>& AtomicFile::write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> AtomicFile::seal() {
    if (!status_.ok() || fd_ < 0) return status_;
    if (::fsync(fd_) != 0) return fail(std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(std::strerror(errno));
    return {};
}

Result<void> AtomicFile::commit() {
    if (Result<void> r = seal(); !r.ok()) return r;
    if (replace_) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(std::strerror(errno));
    } else {
        // link() fails when the target exists, where rename() would replace it.
        if (::link(temp_.c_str(), target_.c_str()) != 0) return fail(std::strerror(errno));
        ::unlink(temp_.c_str());
    }
    committed_ = true;
    return {};
}

}  // namespace tesselo
