// Every look at the cache is by lstat, so no link is followed; every file open makes is
// created new (O_EXCL, O_NOFOLLOW) in a folder it made itself.
#include "cache/CacheEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <vector>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

const char* const kRecord = "source";
// What open made in an entry before sets kept their source's name.
const char* const kOldSet = "set.idx";
const char* const kOldSide = "set.txt";
// With ".idx" a set's name has at most 204 bytes; a temporary's "." before it and ".tesselo-"
// after it make 214, which leaves 41 for the ending where a file name may have 255.
constexpr std::size_t kMostStemBytes = 200;

// The part of the record that isCacheEntry compares. The line end after the name closes it, so a
// record of "a.idx2" does not pass for "a.idx"; the source's path, written after it, is not
// compared.
std::string recordText(const CacheSource& source, const std::string& setName) {
    return "tesselo cache entry " + source.key + "\nset " + setName + "\n";
}

// An entry's record; nothing when there is none to read, which makes the entry no one's.
std::optional<std::string> readRecord(const fs::path& file) {
    // O_NONBLOCK keeps the open from waiting for a writer when a FIFO stands under this name; the
    // S_ISREG test then turns it down.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // The two lines that are compared take at most 297 bytes (20, 67 for the key, 5, 204 for the
    // name, 1), so only the source's path after them can be cut short.
    char buffer[1024];
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ssize_t n = regular ? ::read(fd, buffer, sizeof buffer) : -1;
    ::close(fd);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The set's name an entry's record gives, when it is one open could have made.
std::optional<std::string> recordedSetName(const fs::path& folder) {
    const std::optional<std::string> read = readRecord(folder / kRecord);
    if (!read) return std::nullopt;
    const std::string& record = *read;
    const std::size_t start = record.find("\nset ");
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = record.find('\n', start + 5);
    if (end == std::string::npos) return std::nullopt;
    const std::string name = record.substr(start + 5, end - start - 5);
    // removeCacheFiles deletes by this name, so one that is not a bare file name ending in ".idx",
    // as cachedSetName makes them, counts as none.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
        !name.ends_with(".idx"))
        return std::nullopt;
    return name;
}

bool isTemporaryOf(const std::string& name, const std::string& file) {
    return name.starts_with("." + file + ".tesselo-");
}

// Whether a name in an entry is one open makes there, for the set of that name.
bool isCacheFileName(const std::string& name, const std::optional<std::string>& setName) {
    std::vector<std::string> files{kRecord, kOldSet, kOldSide};
    // Without a readable record only the three fixed names and their temporaries match, so a set
    // under another name is left where it is.
    if (setName) {
        files.push_back(*setName);
        files.push_back(cachedSideName(*setName));
    }
    for (const std::string& file : files)
        if (name == file || isTemporaryOf(name, file)) return true;
    return false;
}

// The set: a plain file, or a link to the source itself (device and inode).
bool setIsOurs(const fs::path& file, const CacheSource& source) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return false;
    if (S_ISREG(info.st_mode)) return true;
    // lstat described the link itself; this stat follows it and refills info from the target, so a
    // dangling link fails here and a link to another file fails the comparison below.
    if (!S_ISLNK(info.st_mode) || ::stat(file.c_str(), &info) != 0) return false;
    return info.st_dev == source.device && info.st_ino == source.inode;
}

// Removes what open made in a folder set aside; the folder goes too when that empties it.
void clearAside(const fs::path& folder) {
    removeCacheFiles(folder);
    ::rmdir(folder.c_str());
}

}  // namespace

Result<CacheSource> cacheSource(const std::string& images) {
    struct stat info {};
    if (::stat(images.c_str(), &info) != 0) return unreadable(images, std::strerror(errno));
    char key[96];
    // A source whose size or time changes gets another key, and so another entry. The time is in
    // nanoseconds: 2 s and 5 ns make 2000000005, written 77359405.
    std::snprintf(
        key, sizeof key, "%llx-%llx-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
        static_cast<unsigned long long>(info.st_ino), static_cast<unsigned long long>(info.st_size),
        static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
            static_cast<unsigned long long>(info.st_mtim.tv_nsec));
    return CacheSource{key, info.st_dev, info.st_ino};
}

Result<void> checkCacheRoot(const fs::path& root) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) return {};
    if (S_ISLNK(info.st_mode))
        return {Outcome::Unwritable, "the cache \"" + root.string() +
                                         "\" is a link; refused: the cache is never followed "
                                         "through one (remove the link, or set XDG_CACHE_HOME)"};
    if (!S_ISDIR(info.st_mode))
        return {Outcome::Unwritable, "the cache \"" + root.string() + "\" is not a folder"};
    return {};
}

std::string cachedSetName(const std::string& images) {
    std::string name = fs::path(images).filename().string();
    if (name.ends_with(".gz") || name.ends_with(".xz")) name.resize(name.size() - 3);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The compressed ending goes first, so that "A.IDX.gz" becomes "A.IDX", then "A", and is given
    // back as "A.idx".
    if (lower.ends_with(".idx")) name.resize(name.size() - 4);
    for (char& c : name)
        if (c == '\n') c = '_';  // the record gives the name on a line of its own
    if (name.size() > kMostStemBytes) {
        // name[cut] is the first byte dropped; while it continues a character, the cut would split
        // that character. With a two-byte character at bytes 199 and 200 the cut moves back to 199
        // and drops it whole.
        std::size_t cut = kMostStemBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name + ".idx";
}

std::string cachedSideName(const std::string& setName) {
    return setName.substr(0, setName.size() - std::min<std::size_t>(3, setName.size())) + "txt";
}

bool isCacheEntry(const fs::path& folder, const CacheSource& source, const std::string& setName) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    const std::optional<std::string> record = readRecord(folder / kRecord);
    if (!record || !record->starts_with(recordText(source, setName))) return false;
    if (!setIsOurs(folder / setName, source)) return false;
    const std::string side = cachedSideName(setName);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A side file that is a link or a folder matches none of the names below either, so it
        // makes the entry fail.
        if (name == side && ::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            continue;
        if (name == kRecord || name == setName || isTemporaryOf(name, setName) ||
            isTemporaryOf(name, side))
            continue;
        return false;
    }
    // A listing that broke off may have missed a foreign name, so it does not count as whole.
    return !error;
}

Result<void> makeCacheEntry(const fs::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) {
        // The rename frees the name in one step and moves a link itself, not its target. The new
        // name still fits isCacheEntryName, so what stays there is known as an entry set aside.
        const fs::path aside = folder.string() + ".aside-" + std::to_string(::getpid());
        if (::rename(folder.c_str(), aside.c_str()) != 0)
            return unwritable(folder.string(), std::strerror(errno));
        if (S_ISDIR(info.st_mode)) clearAside(aside);
        if (S_ISLNK(info.st_mode)) ::unlink(aside.c_str());
    }
    const fs::path root = folder.parent_path();
    std::error_code error;
    fs::create_directories(root.parent_path(), error);
    // EEXIST also comes when a link or a plain file has the root's name, so checkCacheRoot must
    // look at it before anything is made inside. A failure to make the parents shows up here as
    // well.
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        return unwritable(root.string(), std::strerror(errno));
    if (Result<void> r = checkCacheRoot(root); !r.ok()) return r;
    // Here EEXIST is an error: the entry must be a folder this call made, empty and open to this
    // user only.
    if (::mkdir(folder.c_str(), 0700) != 0)
        return unwritable(folder.string(), std::strerror(errno));
    return {};
}

Result<void> recordCacheSource(const fs::path& folder, const CacheSource& source,
                               const std::string& setName, const std::string& images) {
    const fs::path file = folder / kRecord;
    // O_EXCL refuses a record that is already there, so this works once for each folder
    // makeCacheEntry makes.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return unwritable(file.string(), std::strerror(errno));
    const std::string text = recordText(source, setName) + images + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int why = errno;
    if (::close(fd) != 0 || !written) return unwritable(file.string(), std::strerror(why));
    return {};
}

std::uint64_t removeCacheFiles(const fs::path& folder) {
    // Read before the loop, which deletes the record along with the rest; afterwards the set's
    // name could not be known.
    const auto setName = recordedSetName(folder);
    std::uint64_t freed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isCacheFileName(it->path().filename().string(), setName)) continue;
        struct stat info {};
        // A link adds nothing to the count, since the source it leads to keeps its bytes; unlink
        // removes just the link.
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            freed += static_cast<std::uint64_t>(info.st_size);
        ::unlink(it->path().c_str());
    }
    return freed;
}

bool isCacheEntryName(const std::string& name) {
    // Four lower-case hexadecimal groups, as cacheSource prints them, and the ending
    // makeCacheEntry gives a folder set aside: "803-1a2-2f-77359405.aside-4121" matches. The whole
    // name must fit, so a longer name that only contains a key does not.
    static const std::regex entries(
        "[0-9a-f]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+(-t)?(\\.aside-[0-9]+)?");
    return std::regex_match(name, entries);
}

}  // namespace tesselo
