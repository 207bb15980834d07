// One progress line on standard error while a command runs longer than about a second:
// done/total, the rate and the time left, redrawn in place and cleared at the end. None when
// standard error is not a terminal, or with --quiet.
#pragma once

#include "files/Progress.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace tesselo::cli {

class ProgressLine {
  public:
    // `unit` names what is counted ("images", "bytes").
    ProgressLine(std::string command, std::string unit, bool quiet);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void operator()(std::uint64_t done, std::uint64_t total);
    // Clears the line, before the command says what it did.
    void finish();

    // The line for `done` of `total` after `seconds`, as it is drawn.
    static std::string text(const std::string& command, const std::string& unit, std::uint64_t done,
                            std::uint64_t total, double seconds);

  private:
    std::string command_;
    std::string unit_;
    bool shown_ = false;  // a line stands on the terminal
    bool enabled_ = false;
    std::chrono::steady_clock::duration delay_;  // before the first line
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

// Runs `work` with a progress line that `progress`, the job's, feeds, and clears the line
// before the command says what the work did.
template <class Work>
auto withProgressLine(const std::string& command, const std::string& unit, bool quiet,
                      Progress& progress, Work work) {
    ProgressLine line(command, unit, quiet);
    progress = std::ref(line);
    auto result = work();
    line.finish();
    progress = {};
    return result;
}

}  // namespace tesselo::cli
