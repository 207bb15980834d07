// The folder's name is a temporary's name beside the page, so it is told as ours by the same
// rule as every temporary, and a stale one is cleared by the next run beside that page.
#include "audit/Scratch.h"

#include "files/Temporaries.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tesselo {

Result<void> ScratchFolder::make(const std::string& target) {
    temporaries::removeStale(target);
    std::string name = temporaries::templateFor(target);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    {
        const temporaries::SignalsHeld held;
        if (!::mkdtemp(buffer.data())) return unwritable(target, std::strerror(errno));
        path_ = buffer.data();
        temporaries::add(path_);
    }
    std::ofstream mark(file(temporaries::kFolderMark));
    if (!mark) return unwritable(target, "cannot write in the folder beside it");
    return {};
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    temporaries::remove(path_);
}

}  // namespace tesselo
