// Images made on the fly for tests, each kind named after what it shows, a pixel comparison, and a
// surface to draw on and read back.
#pragma once

#include "gr32/GR32.h"
#include "win32/WinHandles.h"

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

// A Width x Height surface of 32-bit pixels, top row first, all zero at the start, selected into a
// memory device context of its own: draw on Dc(), read what landed with Pixel.
class TDibSurface {
public:
    TDibSurface(int Width, int Height);

    [[nodiscard]] HDC Dc() const { return FDc.get(); }
    // The pixel at (X, Y) as the bitmap holds it (0xAARRGGBB), after the drawing so far is flushed.
    [[nodiscard]] uint32_t Pixel(int X, int Y) const;

private:
    int FWidth;
    win32::MemoryDC FDc;
    void* FBits = nullptr;
    win32::Bitmap FBitmap;
    win32::SelectedObject FSelected;  // deselected before the bitmap goes
};
