// tesselo-cli open IMAGES [--labels LABELS] [--values CSV] [--no-labels] [--wait]
// tesselo-cli open --clear-cache
// A download shown in the viewer with every cell's label, in one step.
#include "cache/ViewerCache.h"
#include "cli/Cli.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace tesselo::cli {
namespace {

namespace fs = std::filesystem;

// $XDG_CACHE_HOME/tesselo, else ~/.cache/tesselo.
std::string cacheRoot() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/') return (fs::path(xdg) / "tesselo").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home ? home : "/tmp") / ".cache" / "tesselo").string();
}

bool executable(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The viewer installed or built beside this program, else the one on PATH.
std::optional<std::string> viewer() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        for (const fs::path& beside :
             {self.parent_path() / "tesselo", self.parent_path() / ".." / "app" / "tesselo"})
            if (executable(beside)) return beside.lexically_normal().string();
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        const fs::path candidate = fs::path(rest.substr(0, colon)) / "tesselo";
        if (colon > 0 && executable(candidate)) return candidate.string();
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return std::nullopt;
}

// Starts the viewer on `idx` with "Try to load statistic" checked at start-up; waits for
// it and gives its exit status when `wait`, else lets it run on in a session of its own.
int startViewer(const std::string& program, const std::string& idx, bool wait) {
    std::vector<std::string> environment{"TESSELO_LOAD_STATISTIC=1"};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TESSELO_LOAD_STATISTIC="))
            environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program, file = idx;
    char* argv[] = {name.data(), file.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!wait) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int failed =
        posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return report(
            {Outcome::Unreadable, "cannot start \"" + program + "\": " + std::strerror(failed)});
    if (!wait) return kDone;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A viewer that died gives no exit code of its own: the set could not be shown.
    const int signal = WTERMSIG(status);
    return report({Outcome::Unreadable, "the viewer \"" + program + "\" died of signal " +
                                            std::to_string(signal) + " (" + strsignal(signal) +
                                            ")"});
}

int clear() {
    std::uint64_t freed = 0;
    const std::string root = cacheRoot();
    if (Result r = clearCache(root, freed); !r.ok()) return report(r);
    printOut("cleared " + root + ": " + std::to_string(freed / 1000000) + " MB (" +
             std::to_string(freed) + " bytes) freed");
    return kDone;
}

struct OpenOptions {
    std::optional<std::string> images;
    std::optional<std::string> labels;
    std::optional<std::string> values;
    std::optional<std::string> names;
    bool noLabels = false;
    bool wait = false;
    bool clearCache = false;
    bool transpose = false;
};

void setupOpen(CLI::App& app, OpenOptions& o) {
    addOptionalArgument(app, "IMAGES", o.images,
                        "The image set, plain, .gz or .xz, under any name.");
    addLabels(app, o.labels);
    addValue(app, "--values", o.values, "CSV", "A CSV of values per image, as labels --values.");
    addFlag(app, "--no-labels", o.noLabels, "Shows the images without labels.");
    addFlag(app, "--wait", o.wait,
            "Waits for the viewer and gives its exit code; 3 when it died of a signal.");
    addFlag(app, "--clear-cache", o.clearCache,
            "Removes the cache of opened sets and says how much it freed. A cache folder that "
            "is a link is refused and left as it is.");
    addTranspose(app, o.transpose);
    addNames(app, o.names, "They are listed after the label of a selected image.");
}

int runOpen(OpenOptions& o) {
    if (o.clearCache) {
        if (o.images) return usageError("open", "--clear-cache takes no IMAGES");
        return clear();
    }
    if (!o.images) return usageError("open", "IMAGES is required");
    if (o.noLabels && (o.labels || o.values))
        return usageError("open", "--no-labels goes with neither --labels nor --values");
    OpenJob job{.images = *o.images,
                .labels = o.labels,
                .values = o.values,
                .noLabels = o.noLabels,
                .transpose = o.transpose,
                .cacheRoot = cacheRoot()};
    ClassNames classNames;  // read first: a names problem is said before any work
    if (Result r = readNames(o.names, classNames); !r.ok()) return report(r);
    job.names = o.names;
    const auto program = viewer();
    if (!program)
        return report({Outcome::Unreadable,
                       "cannot find the viewer, tesselo, beside "
                       "tesselo-cli or on PATH"});
    if (job.values && !job.labels)
        if (const LabelsBeside beside = labelsBeside(job.images); !beside.found)
            return usageError("open", "--values needs labels: none were given or found (" +
                                          triedNames(beside.tried) + ")");
    ViewerSet set;
    const Result prepared = prepareForViewer(job, set);
    for (const std::string& problem : set.problems) printError("tesselo-cli: " + problem);
    if (!prepared.ok()) return report(prepared);
    printError(set.labels     ? "tesselo-cli: labels from " + *set.labels
               : job.noLabels ? std::string("tesselo-cli: no label file shown")
                              : "tesselo-cli: no label file found beside the images (" +
                                    triedNames(set.labelsTried) + ")");
    return startViewer(*program, set.idx, o.wait);
}

}  // namespace

Command openCommand() {
    return commandOf<OpenOptions>(
        "open", "a set, .gz or .xz too, in the viewer with each cell's label",
        "Shows IMAGES in the viewer with each cell's label. Nothing is written beside your "
        "files: the set is unpacked (or linked) into a folder of the user's cache, under its "
        "own name with .idx for .gz or .xz, with its labels, and found there again while the "
        "source is unchanged. Without --labels, the label file beside IMAGES is found by its "
        "name: \"labels\" for \"images\" and \"idx1\" for \"idx3\", or, beside X.idx, "
        "X-labels.idx or X.labels.idx, plain, .gz or .xz; when none is found, the names tried "
        "are said.",
        setupOpen, runOpen);
}

}  // namespace tesselo::cli
