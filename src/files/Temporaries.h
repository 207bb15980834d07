// Files and folders a command is still writing, removed when the command is stopped by
// SIGINT, SIGTERM or SIGHUP (then the signal is raised again, so the shell sees it), and
// left for the next run to remove after a kill -9: their names carry the maker's process
// number, and a temporary whose maker has ended is stale.
#pragma once

#include <csignal>
#include <string>

namespace tesselo::temporaries {

// The part of a temporary's name after the output's own name: ".tesselo-<pid>-".
std::string tag();

// The name of a temporary beside `target` (mkstemp's XXXXXX follows).
std::string templateFor(const std::string& target);

// While one lives, SIGINT, SIGTERM and SIGHUP wait: a temporary is made and registered in
// one step, with no moment when it exists unregistered. The handlers are in place.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t before_;
};

// Registers a path for removal on a signal (a folder with everything in it, two levels
// deep at most, as an export writes it); safe to call with signals arriving.
void add(const std::string& path);
void remove(const std::string& path);

// The file a temporary folder holds while it is written, so that a later run can tell it as
// ours; removed before the folder is moved into place.
inline constexpr const char* kFolderMark = ".tesselo-unfinished";

// Removes the temporaries beside `target` left by processes that have ended: plain files of
// this user's, and folders of this user's that hold kFolderMark, named exactly as
// templateFor() names them; nothing else. Returns how many were removed.
int removeStale(const std::string& target);

}  // namespace tesselo::temporaries
