// What the memory tests share: sets whose data is a hole, however large they announce
// themselves, and the most memory a run of tesselo-cli held.
#pragma once

#include "support/Fixtures.h"
#include "support/RunCli.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tesselo::fixtures {

inline std::string sparseSet(const std::filesystem::path& path, std::uint32_t signature,
                             const std::vector<std::uint32_t>& dims, std::uint64_t dataBytes) {
    writeFile(path, idxBytes(signature, dims, {}));
    std::filesystem::resize_file(path, 4 + 4 * dims.size() + dataBytes);
    return path.string();
}

// Twenty white 28 x 28 images, number 7 black: a first set to search a sparse (all black)
// second set with.
inline std::string twentyWithOneBlack(const std::filesystem::path& path) {
    Bytes twenty(20 * 784, 255);
    std::fill(twenty.begin() + 7 * 784, twenty.begin() + 8 * 784, 0);
    return writeFile(path, idxBytes(0x803, {20, 28, 28}, twenty));
}

// The most memory a run of tesselo-cli held, in megabytes, beyond what the program holds
// on its own; its exit code into `exit`, what it said into the file `said`.
inline double peakMegabytes(const std::vector<std::string>& arguments, int& exit,
                            const std::filesystem::path& said = "/dev/null") {
    const auto peak = [&](const std::vector<std::string>& args, int& code) {
        const pid_t pid = startCli(args, said);
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return static_cast<double>(usage.ru_maxrss) / 1024;
    };
    int ignored = 0;
    const double own = peak({"--version"}, ignored);
    return peak(arguments, exit) - own;
}

}  // namespace tesselo::fixtures
