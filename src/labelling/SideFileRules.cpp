// Telling a compressed set by its first bytes and a labels side file by its label lines.
#include "labelling/SideFileRules.h"

#include "compressed/ByteSource.h"
#include "sidefiles/ScanPattern.h"
#include "sidefiles/SideFile.h"

#include <sys/stat.h>
#include <cerrno>
#include <vector>

namespace tesselo {

// Decides whether a side file may be written, by two independent checks that share no state and
// write nothing. refuseCompressedSet judges the set by what its caller has already opened, while
// sideFileFreeOfLabels reads the side file itself. An empty Result means go ahead.
Result<void> refuseCompressedSet(const std::string& images, const OpenedSource& opened,
                                 const std::string& sideFile) {
    if (!opened.source || opened.compression == Compression::None) return {};
    return {Outcome::Usage, "\"" + images + "\" is " +
                                std::string(compressionName(opened.compression)) +
                                "-compressed: its side file \"" + sideFile +
                                "\" would lie beside it, where the viewer never reads it; "
                                "nothing was written. \"tesselo-cli open " +
                                images +
                                "\" shows it with its labels (and --values), or \"tesselo-cli "
                                "unpack " +
                                images + "\" gives a plain set to write beside"};
}

Result<void> sideFileFreeOfLabels(const std::string& sideFile) {
    struct stat info {};
    // lstat does not follow links, so a link to a missing file still counts as present and goes on
    // to be read, as does a path that fails for another reason than ENOENT.
    if (::lstat(sideFile.c_str(), &info) != 0 && errno == ENOENT) return {};
    const Result<std::vector<std::string>> lines = ReadTextLines(sideFile);
    if (!lines.ok()) return {Outcome::Unreadable, lines.error().message};
    // One label line is enough. The starred index is matched but not counted, so a count of 1
    // means that the label was read.
    for (const std::string& line : *lines)
        if (scanPattern(line, "index=%*d\tlabel=%d").count == 1)
            return {Outcome::Problems, "\"" + sideFile + "\" holds labels"};
    return {};
}

}  // namespace tesselo
