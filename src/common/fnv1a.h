// FNV-1a, the 64-bit hash of a run of bytes: the checksum of the restart
// state and of a deck, and the signature of a bed in the benchmark. A hash
// over several runs continues from the value of the one before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace braxlin {

inline constexpr uint64_t FNV1A_START = 14695981039346656037ull;

inline uint64_t fnv1a(const unsigned char* data, size_t n, uint64_t h = FNV1A_START) {
    for (size_t i = 0; i < n; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace braxlin
