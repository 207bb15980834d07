// Small IDX files and folders made by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#ifdef TESSELO_GTEST
#include <gtest/gtest.h>
#endif

namespace tesselo::fixtures {

using Bytes = std::vector<std::uint8_t>;

// The folder of the running test: tests run at once, each in its own process, and
// two of them must never share (and empty) one folder.
inline std::filesystem::path testRoot() {
    std::filesystem::path root(TESSELO_TEST_TMP);
#ifdef TESSELO_GTEST
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        root /= std::string(test->test_suite_name()) + "." + test->name();
#endif
    return root;
}

// A fresh, empty folder for one test.
inline std::filesystem::path freshDir(const std::string& name) {
    const auto dir = testRoot() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void appendWord(Bytes& out, std::uint32_t word, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
}

inline Bytes idxBytes(std::uint32_t signature, const std::vector<std::uint32_t>& dims,
                      const Bytes& data, bool bigEndian = true) {
    Bytes out;
    appendWord(out, signature, bigEndian);
    for (const std::uint32_t d : dims) appendWord(out, d, bigEndian);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// QMNIST's extended labels: rows of 8 32-bit integers, the class first.
inline Bytes extendedLabelBytes(const std::vector<std::array<std::int32_t, 8>>& rows,
                                bool bigEndian = true) {
    Bytes data;
    for (const auto& row : rows)
        for (const std::int32_t v : row) appendWord(data, static_cast<std::uint32_t>(v), bigEndian);
    return idxBytes(0xC02, {static_cast<std::uint32_t>(rows.size()), 8}, data, bigEndian);
}

// count images of `size` bytes, image i filled with (i * 7 + byte) mod 256.
inline Bytes patternData(std::size_t count, std::size_t size) {
    Bytes data(count * size);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>((i / size) * 7 + i % size);
    return data;
}

inline std::string writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

inline std::string writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path.string();
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::filesystem::path& path) {
    const Bytes bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// The names of what `dir` holds.
inline std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The entries of `dir` whose names mark them as temporaries of ours.
inline std::vector<std::string> temporariesIn(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".tesselo-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

}  // namespace tesselo::fixtures
