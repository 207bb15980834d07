// A read-only binary file owned by one object: the stream a large set is browsed from.
// It keeps its own read position, so a seek costs no system call.
#pragma once

#include "basics/Result.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tesselo {

class InputFile {
  public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file; on failure (also for a folder, a pipe or a device) the result is
    // Unreadable, its message the reason alone, for the caller to name the file in its own
    // words. Never waits.
    static Result<InputFile> open(const std::string& path);

    explicit operator bool() const { return fd_ >= 0; }
    void close();

    // Reads up to bytes.size() bytes at the read position and moves past them; returns how
    // many were read (fewer at the end of the file).
    std::size_t read(std::span<std::uint8_t> bytes);
    bool seekStart();
    bool seekForward(std::uint32_t offset);
    std::uint64_t position() const { return position_; }
    // The file's size in bytes, or 0 when it cannot be told.
    std::uint64_t size() const;

    // Hands every byte of the file to `tap` once, in order from the first, as reads reach
    // it: bytes a seek passes over are read for the tap alone, so that one reading of a
    // file can also be its hash.
    using Tap = std::function<void(std::span<const std::uint8_t>)>;
    void tap(Tap tap) { tap_ = std::move(tap); }

  private:
    // Hands the tap the bytes from where it stopped up to `end`, reading what it missed.
    void tapUpTo(std::uint64_t end, std::span<const std::uint8_t> read, std::uint64_t readAt);

    int fd_ = -1;
    std::uint64_t position_ = 0;
    Tap tap_;
    std::uint64_t tapped_ = 0;  // bytes handed to the tap, from the first
};

}  // namespace tesselo
