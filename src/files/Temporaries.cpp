// A fixed table of paths that a signal handler can walk without allocating: the handler
// unlinks each file, empties each folder with raw directory reads, and raises the signal
// again with its default action.
#include "files/Temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

namespace tesselo::temporaries {
namespace {

constexpr int kSlots = 32;
constexpr std::size_t kPathMax = 4096;

struct Slot {
    std::atomic<int> used{0};
    char path[kPathMax];
};
Slot slots[kSlots];

// One buffer per folder level: an export is DIR/<class>/<picture>.
char entries[3][8192];

// Removes what the folder `fd` holds, `depth` levels of folders deep; signal-safe.
void emptyFolder(int fd, int depth) {
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        long n;
        while ((n = ::syscall(SYS_getdents64, fd, entries[depth], sizeof entries[depth])) > 0) {
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries[depth] + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth == 0) continue;
                const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                if (inner < 0) continue;
                emptyFolder(inner, depth - 1);
                ::close(inner);
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
    }
}

void removePath(const char* path) {
    if (::unlink(path) == 0) return;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return;
    emptyFolder(fd, 2);
    ::close(fd);
    ::rmdir(path);
}

void onSignal(int signal) {
    for (Slot& slot : slots)
        if (slot.used.load() == 1) removePath(slot.path);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            // A signal the shell chose to ignore (nohup) stays ignored.
            if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

// When the process `pid` started, in seconds since the epoch; 0 when it cannot be told.
long long startTime(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // The start time is field 22; fields 3 onwards follow the command name.
    for (int k = 3; k <= 22 && fields >> field; ++k) {
    }
    std::ifstream proc("/proc/stat");
    long long boot = 0;
    for (std::string key; proc >> key;)
        if (key == "btime") proc >> boot;
    return boot + std::stoll(field.empty() ? "0" : field) / ::sysconf(_SC_CLK_TCK);
}

bool makerHasEnded(long pid, const std::filesystem::path& temporary) {
    if (pid == ::getpid()) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    struct stat info {};
    if (::lstat(temporary.c_str(), &info) != 0) return false;
    // The number was taken again by a process younger than the temporary.
    const long long started = startTime(pid);
    return started > 0 && started > info.st_mtim.tv_sec + 1;
}

}  // namespace

SignalsHeld::SignalsHeld() {
    install();
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

std::string tag() {
    return ".tesselo-" + std::to_string(::getpid()) + "-";
}

std::string templateFor(const std::string& target) {
    const std::filesystem::path p(target);
    const auto dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    return (dir / ("." + p.filename().string() + tag() + "XXXXXX")).string();
}

void add(const std::string& path) {
    install();
    if (path.size() >= kPathMax) return;
    for (Slot& slot : slots) {
        int expected = 0;
        if (!slot.used.compare_exchange_strong(expected, 2)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(1);
        return;
    }
}

void remove(const std::string& path) {
    for (Slot& slot : slots)
        if (slot.used.load() == 1 && path == slot.path) slot.used.store(0);
}

namespace {

// Exactly what templateFor() and mkstemp make: the process number, a dash, then six letters
// or digits.
bool madeByUs(std::string_view rest, long& pid) {
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || rest.size() != dash + 7)
        return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isLetterOrDigit = [&](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!std::all_of(rest.begin(), rest.begin() + static_cast<long>(dash), isDigit) ||
        !std::all_of(rest.begin() + static_cast<long>(dash) + 1, rest.end(), isLetterOrDigit))
        return false;
    pid = std::stol(std::string(rest.substr(0, dash)));
    return pid > 0;
}

bool markedAsOurs(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat((folder / kFolderMark).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int removeStale(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path p(target);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string prefix = "." + p.filename().string() + ".tesselo-";
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        long pid = 0;
        if (!name.starts_with(prefix) ||
            !madeByUs(std::string_view(name).substr(prefix.size()), pid))
            continue;
        // Only a plain file of this user's, or a folder that carries our mark: a link, another
        // user's file or a folder of someone else's is not ours to remove, whatever its name.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || info.st_uid != ::geteuid()) continue;
        const bool file = S_ISREG(info.st_mode);
        if (!file && !(S_ISDIR(info.st_mode) && markedAsOurs(it->path()))) continue;
        if (!makerHasEnded(pid, it->path())) continue;
        removePath(it->path().c_str());
        ++removed;
    }
    return removed;
}

}  // namespace tesselo::temporaries
