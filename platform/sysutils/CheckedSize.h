// Products of image sizes. Width x height (x bytes per point) wraps in size_t when size_t is 32 bits
// wide, and a wrapped count allocates a small block that the pixels then overrun; so every such
// product is formed in 64 bits and compared with what one block can hold.
#pragma once

#include <cstddef>
#include <cstdint>

// A x B when it is at most Limit; false when it is larger (also when it would not fit in 64 bits).
[[nodiscard]] constexpr bool CheckedMultiply(uint64_t A, uint64_t B, uint64_t Limit, uint64_t& Product)
{
    if (A != 0 && B > Limit / A)
        return false;
    Product = A * B;
    return true;
}

// The number of points of a Width x Height image when the image, Unit bytes per point, fits in
// Limit bytes; false otherwise.
[[nodiscard]] constexpr bool CheckedArea(uint64_t Width, uint64_t Height, uint64_t Unit, uint64_t Limit,
                                         uint64_t& Points)
{
    uint64_t points = 0;
    uint64_t bytes = 0;
    if (!CheckedMultiply(Width, Height, Limit, points) || !CheckedMultiply(points, Unit, Limit, bytes))
        return false;
    Points = points;
    return true;
}

// The largest block of this build: no array may span more than PTRDIFF_MAX bytes (2 GB - 1 in the
// 32-bit program).
inline constexpr uint64_t MaxBlockBytes = static_cast<uint64_t>(PTRDIFF_MAX);

// The number of points of a Width x Height image of Unit bytes per point, checked for this build:
// raises ERangeError for a negative side and EOutOfMemory for an image that no block can hold.
[[nodiscard]] size_t CheckedArea(int Width, int Height, size_t Unit);
