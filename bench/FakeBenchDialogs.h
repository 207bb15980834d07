// Dialogs for benchmarks: no person answers, and any message is printed.
#pragma once

#include "Dialogs.h"

#include <cstdio>

namespace tesselo {

inline Dialogs benchDialogs() {
    Dialogs d;
    d.openFile = [] { return std::optional<std::string>(); };
    d.saveFile = [] { return std::optional<std::string>(); };
    d.messageBox = [](const std::string& text, const std::string&) {
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    d.showException = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    return d;
}

}  // namespace tesselo
