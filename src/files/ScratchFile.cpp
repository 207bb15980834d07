// The file is registered for removal on a signal only for the moment it has a name: it is
// unlinked as soon as it is made and lives on as an open file, so not even a kill -9 can
// leave it behind.
#include "files/ScratchFile.h"

#include "files/Temporaries.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tesselo {

ScratchFile::ScratchFile(const std::string& beside) {
    const temporaries::SignalsHeld held;
    std::string name = temporaries::templateFor(beside);
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        fail("cannot make a scratch file beside \"" + beside + "\"");
        return;
    }
    temporaries::add(name);
    ::unlink(name.c_str());
    temporaries::remove(name);
}

ScratchFile::~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
}

const Result<void>& ScratchFile::fail(const std::string& what) {
    if (status_.ok()) status_ = {Outcome::Unwritable, what + ": " + std::strerror(errno)};
    return status_;
}

Result<void> ScratchFile::append(std::span<const std::uint8_t> bytes) {
    if (!status_.ok()) return status_;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write a scratch file");
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> ScratchFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (!status_.ok()) return status_;
    while (!into.empty()) {
        const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot read a scratch file");
        if (n == 0) {
            errno = EIO;
            return fail("a scratch file ended early");
        }
        into = into.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

}  // namespace tesselo
