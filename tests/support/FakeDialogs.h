// Answers the window's dialogs and records its message boxes, so tests and benchmarks run
// without a person.
#pragma once

#include "platform/Dialogs.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesselo::fixtures {

struct DialogLog {
    std::deque<std::optional<std::string>> openAnswers;  // one per open dialog shown
    std::deque<std::optional<std::string>> saveAnswers;
    int opens = 0;
    int saves = 0;
    std::vector<std::pair<std::string, std::string>> messages;  // text, caption
    std::vector<std::string> errors;                            // errors that escaped a handler
};

// With `echo`, every message is also printed to standard error (for benchmarks, where no
// test reads the log).
inline Dialogs fakeDialogs(const std::shared_ptr<DialogLog>& log, bool echo = false) {
    const auto next = [](std::deque<std::optional<std::string>>& answers) {
        if (answers.empty()) return std::optional<std::string>();
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    };
    Dialogs d;
    d.openFile = [log, next] {
        ++log->opens;
        return next(log->openAnswers);
    };
    d.saveFile = [log, next] {
        ++log->saves;
        return next(log->saveAnswers);
    };
    d.messageBox = [log, echo](const std::string& text, const std::string& caption) {
        if (echo) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        log->messages.emplace_back(text, caption);
    };
    d.showException = [log, echo](const std::string& message) {
        if (echo) std::fprintf(stderr, "%s\n", message.c_str());
        log->errors.push_back(message);
    };
    return d;
}

}  // namespace tesselo::fixtures
