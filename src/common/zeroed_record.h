// A large record of fixed capacity (arrays sized for the largest grid or
// series) on zeroed memory, made resident only where it is used. The
// record is all zero bytes, as value-initialization would leave it, but it
// is not written to make it so: the C library hands out a block this large
// as fresh pages from the system, which are zero and take memory only once
// touched. A run on a small grid, or without a forcing series, then keeps
// only the part of each array it uses.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace braxlin {

// Frees the block a zeroed record was placed in.
struct ZeroedBlockFree {
    void* block = nullptr;
    void operator()(const void*) const noexcept { std::free(block); }
};

template <typename T> using ZeroedRecord = std::unique_ptr<T, ZeroedBlockFree>;

// A T of all zero bytes. T must be a plain record that zero bytes make
// whole: no constructor or destructor of its own, every member zero when
// its bytes are.
template <typename T> ZeroedRecord<T> make_zeroed_record() {
    static_assert(std::is_aggregate_v<T> || std::is_trivially_default_constructible_v<T>,
                  "a zeroed record is a plain aggregate");
    static_assert(std::is_trivially_destructible_v<T>, "a zeroed record has no destructor");
    static_assert(std::is_trivially_copyable_v<T>, "a zeroed record is plain data");
    // calloc creates the record in the block; the alignment of the arrays
    // (a cache line) may exceed the block's, hence the slack.
    std::size_t space = sizeof(T) + alignof(T);
    void* block = std::calloc(1, space);
    if (block == nullptr) throw std::bad_alloc();
    void* at = block;
    std::align(alignof(T), sizeof(T), at, space);
    return ZeroedRecord<T>(std::launder(static_cast<T*>(at)), ZeroedBlockFree{block});
}

} // namespace braxlin
