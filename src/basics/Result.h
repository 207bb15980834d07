// How a piece of work ended, with what to tell the user: the command-line program turns it
// into its exit code, the window into a message. `Result<T>` carries the work's value when it
// is done, or the outcome and the message when it is not.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tesselo {

enum class Outcome {
    Done,        // done, or the input is sound
    Problems,    // problems found, inputs that do not match, or nothing to do
    Usage,       // what was asked cannot be done as asked: an output that is an input, say
    Unreadable,  // an input cannot be read: missing, unreadable, a corrupt compressed stream
    Unwritable,  // the output cannot be written; nothing was left half-written
};

template <class T = void>
class Result;

// Work that gives no value: only how it ended and what to say.
template <>
class [[nodiscard]] Result<void> {
  public:
    Outcome outcome = Outcome::Done;
    std::string message;  // for the user; empty when there is nothing to say

    bool ok() const { return outcome == Outcome::Done; }
};

// Problems met where none may be: a finder's exit code 1 says only that it found something,
// so what stops it (a set cut short, labels of another set) is a refusal, `instead`.
inline Result<void> asRefusal(Result<void> r, Outcome instead = Outcome::Unreadable) {
    if (r.outcome == Outcome::Problems) r.outcome = instead;
    return r;
}

// The value, or (when the work did not get done) the outcome and the message. A value that
// comes with something to say does not fit: such work says it through its value.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Only for work that did not get done: a Done outcome has no value to carry.
    Result(Result<void> failure) : state_(std::in_place_index<1>, std::move(failure)) {
        assert(!error().ok());
    }
    Result(Outcome outcome, std::string message)
        : Result(Result<void>{outcome, std::move(message)}) {}

    bool ok() const { return state_.index() == 0; }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The outcome and the message of work that did not get done, to pass on as it is.
    const Result<void>& error() const { return std::get<1>(state_); }
    // Done, or the outcome and the message: for a caller that wants only how the work ended.
    Result<void> status() const { return ok() ? Result<void>{} : error(); }

  private:
    std::variant<T, Result<void>> state_;
};

inline Result<void> unreadable(const std::string& path, const std::string& why) {
    return {Outcome::Unreadable, "cannot read \"" + path + "\": " + why};
}

inline Result<void> unwritable(const std::string& path, const std::string& why) {
    return {Outcome::Unwritable, "cannot write \"" + path + "\": " + why};
}

}  // namespace tesselo
