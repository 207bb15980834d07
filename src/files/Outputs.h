// Outputs being written: a file, or a folder of files, under a temporary name beside the
// target, registered for removal if the command is stopped, moved into place when complete.
// An OutputPlan has checked the targets first.
#pragma once

#include "basics/Result.h"
#include "basics/TextOut.h"
#include "files/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

// A file output: written to a temporary beside the target, moved into place by commit(),
// alone, or with the command's other outputs by commitOutputs().
class OutputFile {
  public:
    // With `replace` (the command's --force), a file at the target is replaced; without it,
    // the move never replaces anything, not even a name that appeared while the command ran.
    OutputFile(const std::string& target, bool replace);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Unwritable, naming the target, once a step has failed; later writes then do nothing.
    Result<void> status() const { return aboutTarget(file_->status()); }
    // The output's status after the write, as status() says it: a failed write stays the
    // output's status, so a writer may go on and ask once at the end.
    const Result<void>& write(std::span<const std::uint8_t> bytes) {
        if (!file_->write(bytes).ok() && written_.ok()) written_ = status();
        return written_;
    }
    const Result<void>& write(std::string_view text) {
        return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // This output alone into place.
    Result<void> commit();

  private:
    friend Result<void> commitOutputs(std::span<OutputFile* const> outputs);
    enum class Placed { No, Renamed, Swapped, Linked, ReplacedForGood };

    Result<void> aboutTarget(const Result<void>& step) const {
        return step.ok() ? step : unwritable(target_, step.message);
    }
    Result<void> place();
    void undo();
    void settle();

    std::string target_;
    bool replace_;
    Result<void> written_;  // the first failed write's, naming the target
    std::unique_ptr<AtomicFile> file_;
    Placed placed_ = Placed::No;
};

// A command's outputs: each written to its temporary from when it is asked for, and all moved
// into place together, so that a failure leaves none of them half done; with what each holds,
// in words, once it is in place.
class CommandOutputs {
  public:
    explicit CommandOutputs(bool replace) : replace_(replace) {}

    // The output at `path`, its temporary standing from now.
    OutputFile& add(const std::string& path);
    // What the output at `path` holds, said once it is in place (its path when not said).
    void say(const std::string& path, std::string words);
    // Moves every output into place together, in the order they were added, or none (the
    // first failed output's status); what each holds, in words.
    Result<std::vector<std::string>> commit();

  private:
    struct Output {
        std::string path;
        std::unique_ptr<OutputFile> file;
        std::string said;
    };
    bool replace_;
    std::vector<Output> outputs_;
};

// Text handed to `file` as it comes.
inline TextOut textTo(OutputFile& file) {
    return [&file](std::string_view text) { file.write(text); };
}

// Notes what stands at an output's name before any work (nothing, or which file or folder),
// for the final move to hold to: a name that was free must still be free, and what is
// replaced must still be what was there. The output plan notes every output it passes.
void noteOutputBeforeWork(const std::string& target);

// Moves every output into place, all or none: a file that was there is swapped out and
// removed only once every output has landed, and on a failure each one already moved goes
// back, so the earlier files stay as they were. Unwritable, naming the output, when one
// cannot be moved.
Result<void> commitOutputs(std::span<OutputFile* const> outputs);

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
    Result<void> open();
    // Writes `relative` (folders made as needed) inside the temporary folder.
    Result<void> write(const std::string& relative, std::span<const std::uint8_t> bytes);
    // Adds to the end of `relative` (made if need be).
    Result<void> append(const std::string& relative, std::span<const std::uint8_t> bytes);
    Result<void> commit();

  private:
    Result<void> put(const std::string& relative, std::span<const std::uint8_t> bytes, int mode);

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::set<std::filesystem::path> folders_;  // made inside temp_ so far
};

}  // namespace tesselo
