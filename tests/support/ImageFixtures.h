// Images made on the fly for tests, each kind named after what it shows, and a pixel comparison.
#pragma once

#include "gr32/GR32.h"

// Smooth gradients with a little noise and, optionally, an alpha ramp: easy for JPEG, still
// exercising every channel.
[[nodiscard]] TBitmap32 GradientImage(int Width, int Height, bool WithAlpha = false, unsigned Seed = 1);

// An image whose pixels all differ: red = x * 16 + y, green = y * 8, blue = 200 - x, alpha
// cycling through 0x10 .. 0xFF.
[[nodiscard]] TBitmap32 DistinctPixelsImage(int Width, int Height);

// Random pixels that differ in every byte, alpha included.
[[nodiscard]] TBitmap32 NoiseImage(int Width, int Height, unsigned Seed);

// Same size and the very same pixels.
[[nodiscard]] bool SamePixels(const TBitmap32& A, const TBitmap32& B);
