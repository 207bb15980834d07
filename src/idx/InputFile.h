// A read-only binary file owned by one object: the stream a large set is browsed from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace tesselo {

class InputFile {
public:
    InputFile() = default;
    // Opens the file; on failure the object is closed and `error` holds the system's reason.
    static InputFile open(const std::string& path, std::string* error = nullptr);

    explicit operator bool() const { return file_ != nullptr; }
    void close() { file_.reset(); }

    // Reads up to bytes.size() bytes; returns how many were read.
    std::size_t read(std::span<std::uint8_t> bytes);
    bool seekStart();
    bool seekForward(std::uint32_t offset);
    // The file's size in bytes, or 0 when it cannot be told.
    std::uint64_t size() const;

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace tesselo
