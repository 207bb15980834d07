// A read-only file descriptor with its own position, read with pread.
#include "files/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tesselo {

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(other.position_),
      tap_(std::move(other.tap_)),
      tapped_(other.tapped_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        position_ = other.position_;
        tap_ = std::move(other.tap_);
        tapped_ = other.tapped_;
    }
    return *this;
}

Result<InputFile> InputFile::open(const std::string& path) {
    InputFile file;
    // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever.
    file.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd_ < 0) return {Outcome::Unreadable, std::strerror(errno)};
    // Only a regular file has a size and an end: a folder, a pipe or a device (a link to
    // /dev/zero, say) is refused here rather than read without end.
    struct stat info {};
    if (::fstat(file.fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        return {Outcome::Unreadable, folder ? std::strerror(EISDIR) : "it is not a regular file"};
    }
    ::fcntl(file.fd_, F_SETFL, ::fcntl(file.fd_, F_GETFL) & ~O_NONBLOCK);
    return file;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    position_ = 0;
}

std::size_t InputFile::read(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(position_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (tap_) tapUpTo(position_ + done, bytes.first(done), position_);
    position_ += done;
    return done;
}

void InputFile::tapUpTo(std::uint64_t end, std::span<const std::uint8_t> read,
                        std::uint64_t readAt) {
    // A seek that passed over bytes: read them for the tap, in pieces.
    std::uint8_t gap[1 << 16];
    while (tapped_ < readAt) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof gap, readAt - tapped_));
        const ssize_t n = ::pread(fd_, gap, want, static_cast<off_t>(tapped_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the file shrank: the tap has seen less than its size
        tap_(std::span<const std::uint8_t>(gap, static_cast<std::size_t>(n)));
        tapped_ += static_cast<std::uint64_t>(n);
    }
    if (end <= tapped_) return;  // read again after a rewind: handed over already
    tap_(read.subspan(static_cast<std::size_t>(tapped_ - readAt)));
    tapped_ = end;
}

bool InputFile::seekStart() {
    position_ = 0;
    return fd_ >= 0;
}

bool InputFile::seekForward(std::uint32_t offset) {
    if (fd_ < 0 || position_ + offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    position_ += offset;
    return true;
}

std::uint64_t InputFile::size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace tesselo
