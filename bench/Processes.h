// Whole processes for the command-line benchmarks: a program run with its standard output
// thrown away, and the Fashion-MNIST downloads it is run on.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline const std::string kDownloads = "/usr/share/datasets/fashion-mnist/";
inline const std::string kTrainGz = kDownloads + "train-images-idx3-ubyte.gz";
inline const std::string kTestGz = kDownloads + "t10k-images-idx3-ubyte.gz";
inline const std::string kTrainLabelsGz = kDownloads + "train-labels-idx1-ubyte.gz";
inline const std::string kTestLabelsGz = kDownloads + "t10k-labels-idx1-ubyte.gz";

// Runs a program with standard output to /dev/null; its exit status.
inline int runQuietly(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void needs(benchmark::State& state, const std::string& file) {
    if (!std::filesystem::exists(file))
        state.SkipWithError(("missing " + file + "; run scripts/setup.sh").c_str());
}

}  // namespace bench
