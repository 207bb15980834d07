// Which file, if any, the program opens at start-up, and which names count as IDX files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselo {

// The extension of a file name, lower-cased (ASCII): from the last "." after the last
// folder separator ("/", "\" or ":"), the dot included; empty when there is none.
std::string lowerExtension(std::string_view fileName);

// True when the name's extension is ".idx" in any letter case.
bool hasIdxExtension(std::string_view fileName);

// The arguments after the program name, exactly as the system passed them. Taken before
// the application object exists: Qt removes its own options (-style, -widgetcount, ...)
// from argv, and the start-up rule counts every argument the user gave.
std::vector<std::string> argumentsAsGiven(int argc, char** argv);

// The file named by exactly one argument with the ".idx" extension, as it was given;
// nothing for no argument, two or more, or another extension.
std::optional<std::string> startupFile(const std::vector<std::string>& arguments);

// The setting TESSELO_LOAD_STATISTIC: when it is "1", "Try to load statistic" is checked
// before the command-line set is opened, so the set's side file is read with it.
bool loadStatisticAtStartup();

}  // namespace tesselo
