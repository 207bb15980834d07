// How a command's work ended, which the command-line program turns into its exit code.
#pragma once

#include <filesystem>
#include <string>

namespace tesselo {

enum class Outcome {
    Done,        // done, or the input is sound
    Problems,    // problems found, or inputs that do not match
    Unreadable,  // an input cannot be read: missing, unreadable, a corrupt compressed stream
    Unwritable,  // the output cannot be written; nothing was left half-written
};

struct Result {
    Outcome outcome = Outcome::Done;
    std::string message;  // for the user; empty when there is nothing to say
};

// Every command refuses to replace an output that exists, unless told to with --force.
inline Result refuseExisting(const std::string& path, bool force) {
    std::error_code error;
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return {Outcome::Unwritable, "\"" + path + "\" exists; --force replaces it"};
    return {};
}

}  // namespace tesselo
