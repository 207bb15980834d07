// The one way a command writes: every output is declared with every input before anything
// is written, and the plan refuses an output that is one of the inputs or another output
// of the same command (links followed, compared by device and inode), and an existing
// output unless `force` is given and it is something a command of ours made: a file, or a
// folder that is exactly an export (its manifest.csv and the pictures and class folders it
// lists). Outputs are written under temporary names beside their targets, removed if the
// command is stopped, and moved into place only when complete.
#pragma once

#include "files/Outcome.h"
#include "idx/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

enum class OutputKind { File, ExportFolder };

class OutputPlan {
  public:
    explicit OutputPlan(bool force) : force_(force) {}

    void addInput(const std::string& path);
    void addOutput(const std::string& path, OutputKind kind = OutputKind::File);
    // Usage for an output that is an input or named twice; Unwritable for one in the way.
    // Also removes the temporaries that stopped runs left beside each output.
    Result check() const;

  private:
    struct Output {
        std::string path;
        OutputKind kind;
    };
    bool force_;
    std::vector<std::string> inputs_;
    std::vector<Output> outputs_;
};

// A file output: written to a temporary beside the target, moved into place by commit().
class OutputFile {
  public:
    explicit OutputFile(const std::string& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool ok() const { return file_.ok(); }
    bool write(std::span<const std::uint8_t> bytes) { return file_.write(bytes); }
    bool write(std::string_view text) { return file_.write(text); }
    Result commit();

  private:
    std::string target_;
    AtomicFile file_;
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

// What stands in the way of replacing `dir` as an earlier export: nothing when it holds
// exactly a manifest.csv and the pictures and class folders it lists (some may be gone).
std::optional<std::string> notAnExport(const std::filesystem::path& dir);

}  // namespace tesselo
