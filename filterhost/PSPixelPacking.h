// The pixel exchange's common case: red, green and blue of 32-bit pixels packed into the interleaved
// bytes a plug-in reads, and back. The row functions are chosen once for the processor at hand.
#pragma once

#include <cstdint>

#include "gr32/GR32.h"

using TPackRow = void (*)(const TColor32* Src, uint8_t* Dst, int Count);
using TUnpackRow = void (*)(const uint8_t* Src, TColor32* Dst, int Count);

// Writes red, green and blue of Count pixels to 3 x Count bytes.
[[nodiscard]] TPackRow PackRGBRow();
// Reads 3 x Count bytes of red, green and blue into Count pixels, each keeping its alpha byte.
[[nodiscard]] TUnpackRow UnpackRGBRow();
