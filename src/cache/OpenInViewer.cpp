// The problems of the set and the labels shown are said before the viewer starts, since a
// viewer waited for may run long.
#include "cache/OpenInViewer.h"

#include "launch/Viewer.h"

#include <cstdlib>
#include <filesystem>

namespace tesselo {
namespace {

namespace fs = std::filesystem;

// Joins the cache to the viewer: a set is prepared, the labels in use are announced through the
// caller's optional note, and the viewer starts on the prepared file. A refusal while preparing is
// handed back before anything starts. Emptying the cache is a separate path that reports the bytes
// freed.
void tellNote(const ViewerLaunch& launch, const std::string& text) {
    if (launch.note) launch.note(text);
}

std::string labelsShown(const OpenJob& job, const ViewerSet& set) {
    if (set.labels) return "labels from " + *set.labels;
    if (job.noLabels) return "no label file shown";
    return "no label file found beside the images (" + triedNames(set.labelsTried) + ")";
}

}  // namespace

std::string userCacheRoot() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative or empty value falls through to HOME, and without HOME to /tmp.
    if (xdg && *xdg == '/') return (fs::path(xdg) / "tesselo").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home ? home : "/tmp") / ".cache" / "tesselo").string();
}

Result<int> openInViewer(const ViewerLaunch& launch) {
    const Result<ViewerSet> set = prepareForViewer(
        launch.set, [&launch](const std::string& problem) { tellNote(launch, problem); });
    if (!set.ok()) return set.error();
    tellNote(launch, labelsShown(launch.set, *set));
    return startViewer(launch.viewer, set->idx, launch.wait);
}

Result<void> clearViewerCache(const std::string& cacheRoot) {
    const Result<std::uint64_t> freed = clearCache(cacheRoot);
    if (!freed.ok()) return freed.error();
    // Whole megabytes of 1000000 bytes, rounded down: 1999999 gives 1 MB, so the exact bytes
    // follow.
    return {Outcome::Done, "cleared " + cacheRoot + ": " + std::to_string(*freed / 1000000) +
                               " MB (" + std::to_string(*freed) + " bytes) freed"};
}

}  // namespace tesselo
