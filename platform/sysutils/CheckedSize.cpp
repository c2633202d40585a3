/*
 * Checks an int-sized image against the largest block, raising exceptions where the 64-bit check
 * returns false.
 */
#include "sysutils/CheckedSize.h"

#include "sysutils/SysUtils.h"

size_t CheckedArea(int Width, int Height, size_t Unit)
{
    if (Width < 0 || Height < 0)
        throw ERangeError();
    uint64_t points = 0;
    if (!CheckedArea(static_cast<uint64_t>(Width), static_cast<uint64_t>(Height), Unit, MaxBlockBytes, points))
        throw EOutOfMemory();
    // Points is at most PTRDIFF_MAX here, so the cast keeps it whole.
    return static_cast<size_t>(points);
}
