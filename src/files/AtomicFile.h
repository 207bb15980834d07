// A file written whole or not at all: the bytes go to a temporary file beside the target,
// which is renamed over the target only by commit(). Dropped without a commit, or when
// any step fails, the temporary file is removed and the target is as it was.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <span>
#include <string>

namespace tesselo {

class AtomicFile {
  public:
    // A save to a symbolic link writes the file it points to (the link stays). With
    // `replace` false, commit() refuses a target that exists.
    // `tempTemplate` names the temporary (mkstemp's XXXXXX at its end); by default it is
    // ".<name>.XXXXXX" beside the target.
    explicit AtomicFile(const std::string& target, bool replace = true,
                        const std::string& tempTemplate = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Unwritable, with the reason for the caller to name the file, once any step has
    // failed; every later step then does nothing and reports the same.
    const Result<void>& status() const { return status_; }
    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }

    // The file's status after the write: a failed write stays the file's status, so a
    // writer may go on and ask once at the end.
    const Result<void>& write(std::span<const std::uint8_t> bytes);
    const Result<void>& write(std::string_view text);
    // Syncs and closes the temporary file, ready to be moved; commit() does it first.
    Result<void> seal();
    // Syncs, closes and renames into place.
    Result<void> commit();
    // The temporary was moved away or removed by the caller: it is no longer this file's
    // to remove.
    void release() { committed_ = true; }

  private:
    const Result<void>& fail(const std::string& reason);

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool replace_ = true;
    bool committed_ = false;
    Result<void> status_;
};

// The file a write to `path` should replace: the end of its chain of symbolic links.
std::string linkTarget(const std::string& path);

}  // namespace tesselo
