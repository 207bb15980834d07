// How a piece of work ended, with what to tell the user: the command-line program turns it
// into its exit code, the window into a message.
#pragma once

#include <string>

namespace tesselo {

enum class Outcome {
    Done,        // done, or the input is sound
    Problems,    // problems found, inputs that do not match, or nothing to do
    Usage,       // what was asked cannot be done as asked: an output that is an input, say
    Unreadable,  // an input cannot be read: missing, unreadable, a corrupt compressed stream
    Unwritable,  // the output cannot be written; nothing was left half-written
};

struct Result {
    Outcome outcome = Outcome::Done;
    std::string message;  // for the user; empty when there is nothing to say

    bool ok() const { return outcome == Outcome::Done; }
};

inline Result unreadable(const std::string& path, const std::string& why) {
    return {Outcome::Unreadable, "cannot read \"" + path + "\": " + why};
}

inline Result unwritable(const std::string& path, const std::string& why) {
    return {Outcome::Unwritable, "cannot write \"" + path + "\": " + why};
}

}  // namespace tesselo
