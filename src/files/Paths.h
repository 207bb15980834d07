// Paths as the output rules compare and name them.
#pragma once

#include "files/AtomicFile.h"

#include <filesystem>
#include <string>

namespace tesselo {

// Where an output lands, as one spelling: its link target, made absolute and normal, with
// no trailing slash ("dir/" and "dir" are one folder).
inline std::filesystem::path landing(const std::string& path) {
    std::error_code error;
    std::filesystem::path p = std::filesystem::weakly_canonical(
        std::filesystem::absolute(linkTarget(path), error), error);
    if (!p.has_filename()) p = p.parent_path();
    return p;
}

// A path in quotes, as messages show it.
inline std::string named(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

}  // namespace tesselo
