// A read-only file descriptor with its own position, read with pread.
#include "files/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tesselo {

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), position_(other.position_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        position_ = other.position_;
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
    position_ += done;
    return done;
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
