// The one way a command writes: every output is declared with every input before anything
// is written, and the plan refuses an output that is one of the inputs or another output
// of the same command (links followed, compared by device and inode), and an existing
// output unless `force` is given and it is something a command of ours made: a file, or a
// folder that is exactly an export (its manifest.csv and the pictures and class folders it
// lists). The outputs themselves are written through files/Outputs.h.
#pragma once

#include "basics/Result.h"

#include <string>
#include <vector>

namespace tesselo {

enum class OutputKind { File, ExportFolder };

class OutputPlan {
  public:
    explicit OutputPlan(bool force) : force_(force) {}

    void addInput(const std::string& path);
    void addOutput(const std::string& path, OutputKind kind = OutputKind::File);
    // Usage for an output that is an input or named twice; Unwritable for one in the way.
    Result<void> check() const;

  private:
    struct Output {
        std::string path;
        OutputKind kind;
    };
    bool force_;
    std::vector<std::string> inputs_;
    std::vector<Output> outputs_;
};

}  // namespace tesselo
