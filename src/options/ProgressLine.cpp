// Redrawn at most ten times a second, from the first second on.
#include "options/ProgressLine.h"

#include <unistd.h>

#include <cstdlib>

namespace tesselo::cli {
namespace {

// A second, or TESSELO_PROGRESS_DELAY_MS (tests draw at once with 0).
std::chrono::steady_clock::duration delay() {
    const char* value = std::getenv("TESSELO_PROGRESS_DELAY_MS");
    // Unset or empty gives 1000. Text with no leading number reads as 0, so drawing starts at
    // once, and a negative value falls back to 1000 below.
    const long ms = value && *value ? std::strtol(value, nullptr, 10) : 1000;
    return std::chrono::milliseconds(ms < 0 ? 1000 : ms);
}

}  // namespace

// last_ starts a second in the past, so the first call passes the 100 ms test even when the delay
// is 0.
ProgressLine::ProgressLine(std::string command, std::string unit, bool quiet)
    : command_(std::move(command)),
      unit_(std::move(unit)),
      enabled_(!quiet && ::isatty(STDERR_FILENO) == 1),
      delay_(delay()),
      start_(std::chrono::steady_clock::now()),
      last_(start_ - std::chrono::seconds(1)) {}

ProgressLine::~ProgressLine() {
    finish();
}

// withProgressLine calls this and the destructor calls it again: shown_ is false by then, so
// nothing more is erased. With enabled_ off, a later progress call draws nothing over the
// command's own output.
void ProgressLine::finish() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
    enabled_ = false;
}

std::string ProgressLine::text(const std::string& command, const std::string& unit,
                               std::uint64_t done, std::uint64_t total, double seconds) {
    std::string line = command + ": " + std::to_string(done);
    if (total > 0) line += "/" + std::to_string(total);
    line += " " + unit;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char figures[96];
    // total > done keeps the unsigned subtraction from wrapping, and rate > 0 avoids a division by
    // zero. 50 of 200 images after 10 seconds is a rate of 5, so the line ends in "50/200 images,
    // 5/s, 30 s left".
    if (total > done && rate > 0)
        std::snprintf(figures, sizeof figures, ", %.0f/s, %.0f s left", rate,
                      static_cast<double>(total - done) / rate);
    else
        std::snprintf(figures, sizeof figures, ", %.0f/s", rate);
    return line + figures;
}

void ProgressLine::operator()(std::uint64_t done, std::uint64_t total) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < delay_ || now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[K%s", text(command_, unit_, done, total, seconds).c_str());
    std::fflush(stderr);
    shown_ = true;
}

}  // namespace tesselo::cli
