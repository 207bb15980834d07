// The viewer started from tesselo-cli: the tesselo program installed or built beside it,
// else the one on PATH, started on a set with "Try to load statistic" checked, either
// waited for or left to run on by itself.
#pragma once

#include "basics/Result.h"

#include <string>

namespace tesselo {

// The viewer installed or built beside this program, else the one on PATH; Unreadable when
// there is none.
Result<std::string> findViewer();

// Starts `program` on `idx`. With `wait`, waits for it and gives its exit status (a viewer
// that dies of a signal is Unreadable); without, it runs on in a session of its own and the
// status is 0.
Result<int> startViewer(const std::string& program, const std::string& idx, bool wait);

}  // namespace tesselo
