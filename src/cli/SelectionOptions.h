// The options that choose images (--range, --class, --indices, --drop and their --column),
// shared by the commands that take them.
#pragma once

#include "basics/Result.h"
#include "options/CommandShape.h"
#include "sets/ClassNames.h"
#include "sets/Selection.h"

#include <optional>
#include <string>

namespace tesselo::cli {

struct SelectionOptions {
    std::optional<std::string> range;
    std::optional<std::string> classes;
    std::vector<std::string> indices;  // given again, the union of the lists
    std::vector<std::string> drop;
    std::optional<std::string> column;

    void setup(CLI::App& app);
    // The options as typed values into `chosen`; a malformed range or class list is a usage
    // error. Classes may be given by name when `names` are known.
    Result<Selection> read(const ClassNames* names = nullptr) const;
};

}  // namespace tesselo::cli
