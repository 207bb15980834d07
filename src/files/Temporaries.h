// Files and folders a command is still writing, removed when the command is stopped by
// SIGINT, SIGTERM or SIGHUP (then the signal is raised again, so the shell sees it), and
// left for the next run to remove after a kill -9: their names carry the maker's process
// number, and a temporary whose maker has ended is stale.
#pragma once

#include <string>

namespace tesselo::temporaries {

// The part of a temporary's name after the output's own name: ".tesselo-<pid>-".
std::string tag();

// The name of a temporary beside `target` (mkstemp's XXXXXX follows).
std::string templateFor(const std::string& target);

// Registers a path for removal on a signal (a folder with everything in it, two levels
// deep at most, as an export writes it); safe to call with signals arriving.
void add(const std::string& path);
void remove(const std::string& path);

// Removes the temporaries beside `target` left by processes that have ended; returns how
// many were removed.
int removeStale(const std::string& target);

}  // namespace tesselo::temporaries
