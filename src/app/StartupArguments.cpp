// The start-up rule: one argument, an ".idx" name in any letter case.
#include "app/StartupArguments.h"

#include <cstdlib>

namespace tesselo {

std::string lowerExtension(std::string_view fileName) {
    const std::size_t folder = fileName.find_last_of("/\\:");
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the last separator belongs to a folder: in "a.b/c" the dot is at 1 and the
    // slash at 3, so the result is empty.
    if (dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder))
        return {};
    std::string extension(fileName.substr(dot));
    // ASCII letters are changed by hand, so the locale plays no part and UTF-8 bytes stay as they
    // are.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool hasIdxExtension(std::string_view fileName) {
    return lowerExtension(fileName) == ".idx";
}

std::vector<std::string> argumentsAsGiven(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

bool loadStatisticAtStartup() {
    const char* value = std::getenv("TESSELO_LOAD_STATISTIC");
    // Unset, or set to something else such as "true", it counts as off.
    return value && std::string_view(value) == "1";
}

std::optional<std::string> startupFile(const std::vector<std::string>& arguments) {
    // The size test comes first, so front() is never called on an empty list.
    if (arguments.size() != 1 || !hasIdxExtension(arguments.front())) return std::nullopt;
    return arguments.front();
}

}  // namespace tesselo
