/*
 * Replaces the global operator new and delete so that every allocation passes through a per-thread
 * countdown. failNth arms it, the counted call that brings it to zero throws std::bad_alloc, and
 * disarm clears it. All the state is thread_local, so arming on one thread never makes another
 * thread's allocations fail.
 */
#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int countdown = 0;  // 0: nothing armed
thread_local bool hasFired = false;
thread_local bool sticky = false;       // once fired, every later allocation fails too
thread_local std::size_t minBytes = 0;  // smaller allocations neither count nor fail

void* allocate(std::size_t size)
{
    // Only an armed countdown and a large enough block take part. With countdown 2 and minBytes
    // 100, a 50-byte call passes untouched, the next 100-byte call makes it 1, and the one after
    // that throws.
    if (countdown > 0 && size >= minBytes && --countdown == 0) {
        hasFired = true;
        // Setting the countdown back to 1 makes every later counted call reach zero again and
        // throw.
        if (sticky)
            countdown = 1;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace

namespace alloc_failure {
void failNth(int n, std::size_t MinBytes)
{
    countdown = n;
    hasFired = false;
    sticky = false;
    minBytes = MinBytes;
}
void failFrom(int n)
{
    failNth(n);
    sticky = true;
}
void arm(int n, Mode m)
{
    m == Mode::Once ? failNth(n) : failFrom(n);
}
void disarm()
{
    countdown = 0;
    sticky = false;
    minBytes = 0;
}
bool fired()
{
    return hasFired;
}
}  // namespace alloc_failure

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
