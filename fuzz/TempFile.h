// The fuzz input written to a file of this process, for the readers that open files.
#pragma once

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string fuzzFile(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/tesselo-fuzz-" + std::to_string(::getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return path;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}
