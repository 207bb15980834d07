// A file written whole or not at all: the bytes go to a temporary file beside the target,
// which is renamed over the target only by commit(). Dropped without a commit, or when
// any step fails, the temporary file is removed and the target is as it was.
#pragma once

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

    // False, with error() set, once any step has failed; later writes do nothing.
    bool ok() const { return error_.empty(); }
    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }
    const std::string& error() const { return error_; }

    bool write(std::span<const std::uint8_t> bytes);
    bool write(std::string_view text);
    // Syncs, closes and renames into place.
    bool commit();

  private:
    bool fail(const std::string& reason);

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool replace_ = true;
    bool committed_ = false;
    std::string error_;
};

// The file a write to `path` should replace: the end of its chain of symbolic links.
std::string linkTarget(const std::string& path);

}  // namespace tesselo
