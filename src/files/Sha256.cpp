// The compression function of FIPS 180-4, section 6.2, a 64-byte block at a time.
#include "files/Sha256.h"

#include "files/InputFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tesselo {
namespace {

// Hashes bytes as they arrive and gives the digest as hex text. add() first completes the partial
// block in pending_, then runs whole blocks straight from the caller's bytes and keeps the rest,
// fewer than 64 bytes, for the next call; block() folds 64 bytes at a time into state_. hex() pads
// through add() itself, which changes state_ and length_, so it can be asked only once, after the
// last byte. sha256OfFile() feeds a file through in pieces of up to 1 MiB.
constexpr std::array<std::uint32_t, 64> kRounds{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must stay within 1 to 31: at 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::block(const std::uint8_t* data) {
    std::array<std::uint32_t, 64> w{};
    // Words are big-endian whatever the machine: bytes 61 62 63 80 give 0x61626380.
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t{data[4 * t]} << 24 | std::uint32_t{data[4 * t + 1]} << 16 |
               std::uint32_t{data[4 * t + 2]} << 8 | std::uint32_t{data[4 * t + 3]};
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // A copy, so state_ still holds the value from before this block when the rounds' result is
    // added to it.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRounds[t] + w[t];
        const std::uint32_t t2 =
            (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten.
        h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add{a, b, c, d, e, f, g, h};
    for (int k = 0; k < 8; ++k) state_[k] += add[k];
}

void Sha256::add(std::span<const std::uint8_t> bytes) {
    length_ += bytes.size();
    std::size_t at = 0;
    if (pendingBytes_ > 0) {
        // With 10 bytes pending and 100 new ones, 54 complete the block and the other 46 become
        // the new pending bytes.
        const std::size_t take = std::min(bytes.size(), 64 - pendingBytes_);
        std::copy_n(bytes.begin(), take, pending_.begin() + pendingBytes_);
        pendingBytes_ += take;
        at = take;
        if (pendingBytes_ < 64) return;
        block(pending_.data());
        pendingBytes_ = 0;
    }
    for (; at + 64 <= bytes.size(); at += 64) block(bytes.data() + at);
    std::copy(bytes.begin() + at, bytes.end(), pending_.begin());
    pendingBytes_ = bytes.size() - at;
}

std::string Sha256::hex() {
    // Taken before the padding goes through add(), which counts it into length_ too.
    const std::uint64_t bits = length_ * 8;
    std::array<std::uint8_t, 72> tail{0x80};
    // The 0x80 byte and zeros leave room for the 8 length bytes at a block's end: 3 pending bytes
    // get 53, making 64 in all; 56 pending get 64, making 128 and filling `tail` exactly.
    const std::size_t padding = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
    for (int k = 0; k < 8; ++k) tail[padding + k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
    add(std::span(tail).first(padding + 8));
    std::string out;
    char digits[9];
    for (const std::uint32_t word : state_) {
        std::snprintf(digits, sizeof digits, "%08x", word);
        out += digits;
    }
    return out;
}

Result<std::string> sha256OfFile(const std::string& path) {
    Result<InputFile> opened = InputFile::open(path);
    if (!opened.ok()) return unreadable(path, opened.error().message);
    InputFile& file = *opened;
    Sha256 hash;
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t total = 0;
    while (const std::size_t got = file.read(buffer)) {
        hash.add(std::span(buffer).first(got));
        total += got;
    }
    // A read that failed part way stops short of the size: no hash of part of a file.
    if (total != file.size()) return unreadable(path, "the file could not be read to its end");
    return hash.hex();
}

}  // namespace tesselo
