// A read-only file descriptor with its own position, read with pread.
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tesselo {

// Wraps one POSIX descriptor together with a position kept in the object, not in the kernel: reads
// go through pread at that position and advance it, while seeks only change the number. A
// descriptor of -1 means closed; reads then return 0 and seeks report false. Moving hands over
// descriptor and position and leaves the source closed, so a descriptor has one owner at a time.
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

InputFile InputFile::open(const std::string& path, std::string* error) {
    InputFile file;
    file.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd_ < 0) {
        if (error) *error = std::strerror(errno);
        return file;
    }
    struct stat info {};
    // A folder opens like a file here; reading it would fail later with no clear reason.
    if (::fstat(file.fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        file.close();
        if (error) *error = std::strerror(EISDIR);
    }
    return file;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    position_ = 0;
}

std::size_t InputFile::read(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    // pread may deliver less than asked, so the loop goes on until the span is full, the file ends
    // or an error other than EINTR comes. The last two look alike to the caller: a short count.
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
    // The file's size is not consulted: a position past the end is accepted, and the next read
    // returns 0.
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
