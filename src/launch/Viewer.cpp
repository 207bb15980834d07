// posix_spawn with the environment passed whole, so the viewer reads
// TESSELO_LOAD_STATISTIC=1 as if "Try to load statistic" had been checked before the load.
#include "launch/Viewer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

// Finds the viewer program and runs it on one file. findViewer gives a path, which startViewer
// spawns with the environment from viewerEnvironment; waitFor then turns the child's end into an
// exit status or an error. The two public functions share no state, so a caller may pass
// startViewer a path of its own.
extern char** environ;

namespace tesselo {
namespace {

namespace fs = std::filesystem;

bool executable(const fs::path& path) {
    // The error_code overload keeps a missing or unreadable path from throwing. The file type is
    // tested too because directories usually carry the execute bit.
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// This process's environment with TESSELO_LOAD_STATISTIC=1 in place of any setting of it.
std::vector<std::string> viewerEnvironment() {
    std::vector<std::string> environment{"TESSELO_LOAD_STATISTIC=1"};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TESSELO_LOAD_STATISTIC="))
            environment.emplace_back(*e);
    return environment;
}

Result<int> waitFor(const std::string& program, pid_t child) {
    int status = 0;
    // A signal handled in this process can interrupt the wait, which is then simply taken up
    // again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A viewer that died gives no exit code of its own: the set could not be shown.
    const int signal = WTERMSIG(status);
    return {Outcome::Unreadable, "the viewer \"" + program + "\" died of signal " +
                                     std::to_string(signal) + " (" + strsignal(signal) + ")"};
}

}  // namespace

Result<std::string> findViewer() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // Without a readable link to this program, the search goes straight to PATH.
    if (!error)
        for (const fs::path& beside :
             {self.parent_path() / "tesselo", self.parent_path() / ".." / "app" / "tesselo"})
            if (executable(beside)) return beside.lexically_normal().string();
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        // An empty entry (colon at 0) is skipped, not taken as the current directory. For "/a::/b"
        // the loop tries /a/tesselo, skips the empty entry, then tries /b/tesselo; the last entry
        // has no colon, so the min calls keep the cut within the text.
        const fs::path candidate = fs::path(rest.substr(0, colon)) / "tesselo";
        if (colon > 0 && executable(candidate)) return candidate.string();
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return {Outcome::Unreadable, "cannot find the viewer, tesselo, beside tesselo-cli or on PATH"};
}

Result<int> startViewer(const std::string& program, const std::string& idx, bool wait) {
    std::vector<std::string> environment = viewerEnvironment();
    std::vector<char*> envp;
    // envp points into the strings of environment, which must stay unchanged until the spawn
    // returns.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // argv takes pointers to non-const characters, so the arguments are copied.
    std::string name = program, file = idx;
    char* argv[] = {name.data(), file.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!wait) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int failed =
        posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (failed != 0)
        return {Outcome::Unreadable, "cannot start \"" + program + "\": " + std::strerror(failed)};
    if (!wait) return 0;
    return waitFor(program, child);
}

}  // namespace tesselo
