// The viewer started from tesselo-cli: the tesselo program installed or built beside it,
// else the one on PATH, started on a set with "Try to load statistic" checked, either
// waited for or left to run on by itself.
#pragma once

#include "basics/Result.h"

#include <string>

namespace tesselo {

// The viewer installed or built beside this program, else the one on PATH, into `program`;
// Unreadable when there is none.
Result findViewer(std::string& program);

// Starts `program` on `idx`. With `wait`, waits for it and sets `exitStatus` to its exit
// status (a viewer that dies of a signal is Unreadable); without, it runs on in a session of
// its own and `exitStatus` is 0.
Result startViewer(const std::string& program, const std::string& idx, bool wait, int& exitStatus);

}  // namespace tesselo
