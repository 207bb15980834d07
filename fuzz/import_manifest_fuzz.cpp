// An export's manifest fed any text: every picture it yields lies inside its folder.
#include "import/Manifest.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path dir = "/tmp/tesselo-fuzz-folder";
    const auto entries = tesselo::parseManifest(text, dir);
    if (!entries.ok()) return 0;
    for (const auto& entry : *entries) {
        const auto relative = std::filesystem::path(entry.path).lexically_relative(dir);
        if (relative.empty() || *relative.begin() == "..") std::abort();
    }
    return 0;
}
