// Saving through a temporary file beside the target, renamed over it only when all went well.
#include "IdxWriter.h"

#include "ByteOrder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tesselo {
namespace {

std::string failure(const std::string& path, const std::string& what) {
    return "Could not save \"" + path + "\": " + what + ".";
}

std::array<std::uint8_t, 16> headerBytes(const ImageSet& set, std::uint32_t rows) {
    std::array<std::uint32_t, 4> words{0x803, set.NumImages, rows, set.SizeX};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t k = 0; k < words.size(); ++k) {
        FixByteOrder(words[k], set.SwapBytes);
        std::memcpy(bytes.data() + 4 * k, &words[k], 4);
    }
    return bytes;
}

// Mode of the new file: that of the file it replaces, or what the user's umask allows.
mode_t newFileMode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file a save to `path` should replace: the end of its chain of symbolic links, so that
// the link stays and its target gets the new contents. A chain too long is left as it is
// (the rename then replaces the link).
std::string linkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, error); ++hops) {
        const fs::path next = fs::read_symlink(p, error);
        if (error) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.string();
}

class TempFile {
  public:
    explicit TempFile(const std::string& target) {
        const std::filesystem::path p(target);
        const auto dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
        name_ = (dir / ("." + p.filename().string() + ".XXXXXX")).string();
        fd_ = ::mkstemp(name_.data());
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    bool closeFile() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    bool renameTo(const std::string& target) {
        kept_ = ::rename(name_.c_str(), target.c_str()) == 0;
        return kept_;
    }

  private:
    std::string name_;
    int fd_ = -1;
    bool kept_ = false;
};

// Writes the header and `size` image bytes to a temporary file beside `target` and renames
// it over `target`; messages name the file as the user gave it.
SaveResult writeBeside(const std::string& shown, const std::string& target, const ImageSet& set,
                       std::uint32_t rows, std::uint64_t size) {
    TempFile temp(target);
    if (temp.fd() < 0) return {false, failure(shown, std::strerror(errno))};
    ::fchmod(temp.fd(), newFileMode(target));
    const auto header = headerBytes(set, rows);
    if (!writeAll(temp.fd(), header.data(), header.size()) ||
        !writeAll(temp.fd(), set.ImageData->data(), static_cast<std::size_t>(size)) ||
        ::fsync(temp.fd()) != 0 || !temp.closeFile())
        return {false, failure(shown, std::strerror(errno))};
    if (!temp.renameTo(target)) return {false, failure(shown, std::strerror(errno))};
    return {true, {}};
}

}  // namespace

SaveResult writeIdxFile(const std::string& path, const ImageSet& set) {
    if (!set.ImageData) return {false, failure(path, "no set is held in memory")};
    // The images as the file stored them (ImageSize bytes), whatever shape "Old RGB" gives
    // the display: their planes are written stacked, so the rows are ImageSize / SizeX.
    const std::uint64_t size = std::uint64_t{set.NumImages} * set.ImageSize;
    if (set.SizeX == 0 || set.ImageSize % set.SizeX != 0 || size > set.ImageData->size())
        return {false, failure(path, "the set in memory is inconsistent")};
    return writeBeside(path, linkTarget(path), set, set.ImageSize / set.SizeX, size);
}

}  // namespace tesselo
