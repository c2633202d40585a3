/*
 * Builds deterministic test images and a drawing surface backed by a 32-bit top-down DIB. Each
 * generator fills a TBitmap32 from pixel coordinates or a seeded mt19937, so the same arguments
 * always give the same pixels. SamePixels compares the size and then the raw pixel words.
 */
#include "ImageFixtures.h"

#include "win32/Dib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>

TBitmap32 GradientImage(int Width, int Height, bool WithAlpha, unsigned Seed)
{
    TBitmap32 b(Width, Height);
    std::mt19937 rng(Seed);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const int noise = static_cast<int>(rng() % 5);
            // max(1, Width - 1) avoids dividing by zero for a one-pixel width. The last column, x
            // = Width - 1, gets 255.
            const auto r = static_cast<uint8_t>((x * 255) / std::max(1, Width - 1));
            const auto g = static_cast<uint8_t>((y * 255) / std::max(1, Height - 1));
            const auto bl = static_cast<uint8_t>(
                std::min(255, ((x + y) * 127) / std::max(1, Width + Height - 2) + 64 + noise));
            const auto a = WithAlpha ? static_cast<uint8_t>((x * 7 + y * 3) % 256) : uint8_t(255);
            b.SetPixel(x, y, Color32(r, g, bl, a));
        }
    return b;
}

TBitmap32 DistinctPixelsImage(int Width, int Height)
{
    TBitmap32 image(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // The modulo gives 0 to 239, so alpha runs from 0x10 to 0xFF and is never zero.
            const uint32_t a = 0x10u + static_cast<uint32_t>((x * 37 + y * 11) % 0xF0);
            const uint32_t r = static_cast<uint32_t>(x * 16 + y) & 0xFFu;
            const uint32_t g = static_cast<uint32_t>(y * 8) & 0xFFu;
            // For x above 200 the subtraction goes negative, and the mask wraps it into 0 to 255.
            const uint32_t b = static_cast<uint32_t>(200 - x) & 0xFFu;
            image.SetPixel(x, y, a << 24 | r << 16 | g << 8 | b);
        }
    return image;
}

TBitmap32 NoiseImage(int Width, int Height, unsigned Seed)
{
    std::mt19937 rng(Seed);
    TBitmap32 b(Width, Height);
    for (int i = 0; i < Width * Height; ++i)
        b.Bits()[i] = rng();
    return b;
}

bool SamePixels(const TBitmap32& A, const TBitmap32& B)
{
    return A.Width() == B.Width() && A.Height() == B.Height() &&
           std::equal(A.Bits(), A.Bits() + size_t(A.Width()) * size_t(A.Height()), B.Bits());
}

TDibSurface::TDibSurface(int Width, int Height)
    : FWidth(Width),
      FDc(nullptr),
      FBitmap(win32::createTopDownDib32(Width, Height, &FBits)),
      FSelected(FDc.get(), FBitmap.get())
{
    if (!FDc || !FBitmap)
        throw std::runtime_error("cannot make a drawing surface");
    // The pixels are cleared to zero, at 4 bytes each.
    std::memset(FBits, 0, static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4);
}

uint32_t TDibSurface::Pixel(int X, int Y) const
{
    // GdiFlush makes pending GDI drawing reach FBits before the pixel is read.
    GdiFlush();
    return static_cast<const uint32_t*>(FBits)[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + X];
}
