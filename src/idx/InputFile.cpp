#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tesselo {

InputFile InputFile::open(const std::string& path, std::string* error) {
    InputFile file;
    file.file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file.file_ && error) *error = std::strerror(errno);
    if (file.file_) {
        struct stat info {};
        // A folder opens as a file on some systems; reading it fails later with no clear reason.
        if (::fstat(::fileno(file.file_.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
            file.file_.reset();
            if (error) *error = std::strerror(EISDIR);
        }
    }
    return file;
}

std::size_t InputFile::read(std::span<std::uint8_t> bytes) {
    if (!file_ || bytes.empty()) return 0;
    return std::fread(bytes.data(), 1, bytes.size(), file_.get());
}

bool InputFile::seekStart() { return file_ && std::fseek(file_.get(), 0, SEEK_SET) == 0; }

bool InputFile::seekForward(std::uint32_t offset) {
    return file_ && std::fseek(file_.get(), static_cast<long>(offset), SEEK_CUR) == 0;
}

std::uint64_t InputFile::size() const {
    struct stat info {};
    if (!file_ || ::fstat(::fileno(file_.get()), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace tesselo
