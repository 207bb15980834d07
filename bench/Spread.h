// Minimum and maximum over the repetitions, beside Google Benchmark's mean and median, so
// the report can give each figure's spread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Use as BENCHMARK(...)->Apply(addSpread).
inline void addSpread(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
         return *std::min_element(v.begin(), v.end());
     })->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    });
}
