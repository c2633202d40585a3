#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int countdown = 0;  // 0: nothing armed
thread_local bool hasFired = false;

void* allocate(std::size_t size)
{
    if (countdown > 0 && --countdown == 0) {
        hasFired = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace

namespace alloc_failure {
void failNth(int n)
{
    countdown = n;
    hasFired = false;
}
void disarm()
{
    countdown = 0;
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
