// A folder the command writes the finders' CSVs into while it runs, beside its page: made
// and registered for removal on a signal in one step, removed with everything in it at the
// end, and marked so that a later run removes it when the command was killed outright.
#pragma once

#include "basics/Result.h"

#include <string>

namespace tesselo {

class ScratchFolder {
  public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Makes the folder beside `target`; Unwritable naming the target when it cannot.
    Result<void> make(const std::string& target);
    // A file's path inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace tesselo
