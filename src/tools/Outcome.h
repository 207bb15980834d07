// How a command's work ended, which the command-line program turns into its exit code.
#pragma once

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

}  // namespace tesselo
