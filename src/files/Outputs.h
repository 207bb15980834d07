// Outputs being written: a file, or a folder of files, under a temporary name beside the
// target, registered for removal if the command is stopped, moved into place when complete.
// An OutputPlan has checked the targets first.
#pragma once

#include "basics/Result.h"
#include "files/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace tesselo {

// A file output: written to a temporary beside the target, moved into place by commit().
class OutputFile {
  public:
    explicit OutputFile(const std::string& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Unwritable, naming the target, once a step has failed; later writes then do nothing.
    Result status() const { return aboutTarget(file_->status()); }
    Result write(std::span<const std::uint8_t> bytes) { return aboutTarget(file_->write(bytes)); }
    Result write(std::string_view text) { return aboutTarget(file_->write(text)); }
    Result commit() { return aboutTarget(file_->commit()); }

  private:
    Result aboutTarget(const Result& step) const {
        return step.ok() ? step : unwritable(target_, step.message);
    }

    std::string target_;
    std::unique_ptr<AtomicFile> file_;
};

// A folder output: a temporary folder beside the target that files are written into
// plainly, synced once and moved into place by commit(); an earlier export there is then
// removed, file by file as its manifest lists them.
class OutputFolder {
  public:
    explicit OutputFolder(const std::string& target);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Creates the temporary folder; Unwritable with the reason when it cannot.
    Result open();
    // Writes `relative` (folders made as needed) inside the temporary folder.
    Result write(const std::string& relative, std::span<const std::uint8_t> bytes);
    // Adds to the end of `relative` (made if need be).
    Result append(const std::string& relative, std::span<const std::uint8_t> bytes);
    Result commit();

  private:
    Result put(const std::string& relative, std::span<const std::uint8_t> bytes, int mode);

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::set<std::filesystem::path> folders_;  // made inside temp_ so far
};

}  // namespace tesselo
