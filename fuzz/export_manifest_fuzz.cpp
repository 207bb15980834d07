// Any text as the manifest of a folder that export --force may replace: what it lists, and
// so what may be deleted, is only pictures inside the folder, one class folder deep.
#include "files/ExportFolder.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto files = tesselo::exportedFiles(text);
    if (!files) return 0;
    for (const std::filesystem::path& file : *files) {
        const auto parts = std::distance(file.begin(), file.end());
        if (file.is_absolute() || parts < 1 || parts > 2) std::abort();
        for (const auto& part : file)
            if (part.empty() || part == "." || part == "..") std::abort();
        if (file.extension() != ".png" || file == "manifest.csv") std::abort();
        if (file.lexically_normal() != file) std::abort();
    }
    return 0;
}
