// open's job: a set made ready in the viewer's cache and the viewer started on it, with what
// was found said before the viewer starts; and the cache cleared.
#pragma once

#include "basics/Result.h"
#include "cache/ViewerCache.h"

#include <functional>
#include <string>

namespace tesselo {

struct ViewerLaunch {
    OpenJob set{};
    std::string viewer{};  // the program, as launch's findViewer finds it
    bool wait = false;     // waits for the viewer and gives its exit status
    // Told what the set's check found and which labels are shown, as it comes.
    std::function<void(const std::string&)> note{};
};

// $XDG_CACHE_HOME/tesselo, else ~/.cache/tesselo.
std::string userCacheRoot();

// Starts nothing when the set cannot be made ready. The viewer's exit status when waited
// for, else 0.
Result<int> openInViewer(const ViewerLaunch& launch);

// Done, saying how much was freed.
Result<void> clearViewerCache(const std::string& cacheRoot);

}  // namespace tesselo
