// SPDX-License-Identifier: MIT
#include "allochook.h"

#include <execinfo.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

// glibc's allocator under its own names: the replacements below forward to it.
extern "C" {
// Calling malloc from inside the replacements would come straight back to them, so the real work
// goes through these names.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void __libc_free(void *pointer);
void *__libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

struct Entry
{
    const void *address; // null: empty; tombstone: erased
    std::size_t size;
    int frames;
    void *stack[AllocHook::maximumFrames];
};

// Holds its own address, which is neither null nor the address of a heap block, so an erased slot
// can't be mistaken for an empty or a live one.
const void *const tombstone = &tombstone;
// Must stay a power of two, since `& (capacity - 1)` serves as the modulo when probing.
constexpr std::size_t capacity = 1u << 16;

// Static storage: the hook must not allocate to keep its books.
Entry table[capacity];
// Slots taken since the window opened, erased ones included: probing stays
// short, and opening the next window clears only these.
std::uint32_t usedSlots[capacity / 2];
std::size_t usedCount = 0;
int liveCount = 0;
long liveByteCount = 0;

bool windowOpen = false;
// Set while remember() runs: an allocation made by backtrace() is then neither counted, failed nor
// recorded, and can't recurse into the books.
bool inHook = false;
long failAt = 0;
bool failed = false;
std::size_t failedBytes = 0;
AllocHook::Counts counts;
long long heapBytes = 0;
long long heapPeakBytes = 0;

// Adds the usable size rather than the size asked for, because release() can read the same figure
// back from the block alone, even for blocks the table never held.
void held(void *pointer)
{
    heapBytes += static_cast<long long>(malloc_usable_size(pointer));
    heapPeakBytes = std::max(heapPeakBytes, heapBytes);
}

// Blocks are normally aligned to 16 bytes, so the low four bits say nothing and are dropped. The
// mask keeps the low 16 bits of the product, which depend on address bits 4 to 19 only: blocks
// exactly 1 MiB apart start at the same slot and are told apart by probing.
std::size_t slotOf(const void *address)
{
    return std::size_t((reinterpret_cast<std::uintptr_t>(address) >> 4) * 0x9E3779B97F4A7C15ull)
            & (capacity - 1);
}

void remember(const void *address, std::size_t size)
{
    // At most 32768 of the 65536 slots are ever taken, so the probing loops here and in forget()
    // always reach an empty slot and end.
    if (usedCount >= capacity / 2)
        return; // Too many to follow; the counts still hold.
    std::size_t slot = slotOf(address);
    // Tombstones are not null and so are passed over, not reused; each slot thus enters usedSlots
    // once per window, in order of allocation.
    while (table[slot].address)
        slot = (slot + 1) & (capacity - 1);
    usedSlots[usedCount++] = std::uint32_t(slot);
    Entry &entry = table[slot];
    entry.address = address;
    entry.size = size;
    entry.frames = backtrace(entry.stack, AllocHook::maximumFrames);
    ++liveCount;
    liveByteCount += long(size);
}

void forget(const void *address)
{
    if (!address || liveCount == 0)
        return;
    for (std::size_t slot = slotOf(address);; slot = (slot + 1) & (capacity - 1)) {
        Entry &entry = table[slot];
        if (!entry.address)
            return;
        if (entry.address == address) {
            // Null here would break the probe chain. If A and B both hash to slot 7, B sits in
            // slot 8; with slot 7 empty again, a search for B would stop there.
            entry.address = tombstone;
            --liveCount;
            liveByteCount -= long(entry.size);
            return;
        }
    }
}

// True when this allocation is to fail. Counts it when a window is open.
bool failsNow(std::size_t size)
{
    if (!windowOpen || inHook)
        return false;
    ++counts.allocations;
    counts.bytes += long(size);
    // The count is at least 1 by now, so a failAt of 0 never matches. Only the one allocation
    // fails; later ones succeed again.
    if (counts.allocations == failAt) {
        failed = true;
        failedBytes = size;
        return true;
    }
    return false;
}

template<typename Allocate> void *allocate(std::size_t size, Allocate &&allocateWithLibc)
{
    if (failsNow(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    void *pointer = allocateWithLibc();
    if (pointer)
        held(pointer);
    if (pointer && windowOpen && !inHook) {
        inHook = true;
        remember(pointer, size);
        inHook = false;
    }
    return pointer;
}

void release(void *pointer)
{
    if (!pointer)
        return;
    // Tests liveCount and not windowOpen, so that frees after closeWindow() still strike blocks
    // off the list.
    if (liveCount > 0 && !inHook)
        forget(pointer);
    // The size has to be read before the block goes back to glibc.
    heapBytes -= static_cast<long long>(malloc_usable_size(pointer));
    __libc_free(pointer);
}

} // namespace

extern "C" {

void *malloc(std::size_t size)
{
    return allocate(size, [&] { return __libc_malloc(size); });
}

void *calloc(std::size_t count, std::size_t size)
{
    std::size_t total;
    // An overflowing product is refused before failsNow(), so it doesn't count as an allocation or
    // use up failAt.
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return allocate(total, [&] { return __libc_calloc(count, size); });
}

void *realloc(void *pointer, std::size_t size)
{
    if (!pointer)
        return malloc(size);
    // Size zero acts as a free and is not counted as an allocation.
    if (size == 0) {
        release(pointer);
        return nullptr;
    }
    if (failsNow(size)) {
        errno = ENOMEM;
        return nullptr; // The old block stays, as with a real failure.
    }
    if (!inHook)
        forget(pointer);
    const auto before = static_cast<long long>(malloc_usable_size(pointer));
    void *moved = __libc_realloc(pointer, size);
    if (moved) {
        // The old size comes off before the new one goes on, so growing a block from 100 to 200
        // usable bytes raises the peak by at most 100, not 200.
        heapBytes -= before;
        held(moved);
    }
    if (moved && windowOpen && !inHook) {
        inHook = true;
        remember(moved, size);
        inHook = false;
    }
    return moved;
}

void *reallocarray(void *pointer, std::size_t count, std::size_t size)
{
    std::size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, total);
}

void free(void *pointer)
{
    release(pointer);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    return allocate(size, [&] { return __libc_memalign(alignment, size); });
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size)
{
    // A power of two shares no bit with its predecessor: 32 & 31 is 0, while 24 & 23 is 16 and is
    // refused. Zero fails the first test.
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *pointer = memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void *valloc(std::size_t size)
{
    return memalign(4096, size);
}

void *pvalloc(std::size_t size)
{
    // Rounds up to whole 4096-byte pages: 1 gives 4096, 4097 gives 8192.
    return memalign(4096, (size + 4095) & ~std::size_t(4095));
}

} // extern "C"

namespace AllocHook {

void openWindow(long failAtAllocation)
{
    // Blocks of the previous window that are still alive drop out of the books here; freeing them
    // later only lowers heapBytes, which carries on across windows.
    for (std::size_t i = 0; i < usedCount; ++i)
        table[usedSlots[i]].address = nullptr;
    usedCount = 0;
    liveCount = 0;
    liveByteCount = 0;
    counts = Counts();
    failAt = failAtAllocation;
    failed = false;
    failedBytes = 0;
    windowOpen = true;
}

Counts closeWindow()
{
    windowOpen = false;
    failAt = 0;
    return counts;
}

int liveBlockCount()
{
    return liveCount;
}

long liveBytes()
{
    return liveByteCount;
}

// Index 0 is the oldest block still alive, and freeing a block shifts the later ones down. Past
// the end the address is null. The stack pointer refers into the table, so read it before opening
// another window.
Block liveBlock(int index)
{
    for (std::size_t i = 0; i < usedCount; ++i) {
        const Entry &entry = table[usedSlots[i]];
        if (entry.address == tombstone)
            continue;
        if (index-- == 0)
            return Block {entry.address, entry.size, entry.frames, entry.stack};
    }
    return Block {nullptr, 0, 0, nullptr};
}

bool failureInjected()
{
    return failed;
}

std::size_t failedSize()
{
    return failedBytes;
}

long long heapInUse()
{
    return heapBytes;
}

long long heapPeak()
{
    return heapPeakBytes;
}

void resetHeapPeak()
{
    heapPeakBytes = heapBytes;
}

void prepare()
{
    void *frames[4];
    backtrace(frames, 4);
}

} // namespace AllocHook
