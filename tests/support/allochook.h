// SPDX-License-Identifier: MIT
// A replacement of malloc and its relatives for one program: it counts every
// allocation made while a window is open, can make the k-th of them fail, and
// remembers where each block of the window was allocated, so that a block
// still alive after the window shows who leaked it. At all times it follows
// the heap in use and its peak.
//
// It wraps glibc's own allocator and is meant for a single thread: open a
// window, or read the heap, only while no other thread allocates. It cannot
// be combined with a sanitizer, which replaces malloc itself.
#ifndef TOLVANE_ALLOCHOOK_H
#define TOLVANE_ALLOCHOOK_H

#include <cstddef>

namespace AllocHook {

constexpr int maximumFrames = 24;

struct Counts
{
    long allocations = 0; // calls to malloc, calloc, realloc, the aligned ones
    long bytes = 0; // bytes asked for by those calls
};

// Starts counting; the allocation numbered `failAt` (1 for the first, 0 for
// none) returns a null pointer with errno ENOMEM, as when memory runs out.
void openWindow(long failAt = 0);
// Stops counting and failing; frees of blocks allocated in the window are
// still noticed, so that blocks released after it are not taken for leaks.
Counts closeWindow();

// Blocks allocated in the last window and not freed since.
struct Block
{
    const void *address;
    std::size_t size;
    int frames;
    void *const *stack; // return addresses, innermost first
};
int liveBlockCount();
long liveBytes();
Block liveBlock(int index);

// Whether the allocation that was made to fail has been asked for, and the
// bytes it asked for.
bool failureInjected();
std::size_t failedSize();

// Bytes in the blocks held now, each counted with the capacity the allocator
// gave it (malloc_usable_size), and the most held at once since the last
// resetHeapPeak().
long long heapInUse();
long long heapPeak();
void resetHeapPeak();

// Runs glibc's backtrace() once, so that its lazy set-up (which allocates)
// is done before any window opens.
void prepare();

} // namespace AllocHook

#endif // TOLVANE_ALLOCHOOK_H
