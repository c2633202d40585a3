// 32-bit bitmap, byte map and pixel blending used by the filter host and the editor.
// Pixels are 32-bit words holding blue, green, red and alpha from the lowest byte;
// rows run from the top and follow each other without gaps.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "sysutils/Types.h"

#ifdef _WIN32
#include <windows.h>
#else
using HDC = void*;
#endif

using TColor32 = uint32_t;

[[nodiscard]] constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF)
{
    return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
[[nodiscard]] constexpr uint8_t RedComponent(TColor32 c)
{
    return uint8_t(c >> 16);
}
[[nodiscard]] constexpr uint8_t GreenComponent(TColor32 c)
{
    return uint8_t(c >> 8);
}
[[nodiscard]] constexpr uint8_t BlueComponent(TColor32 c)
{
    return uint8_t(c);
}
[[nodiscard]] constexpr uint8_t AlphaComponent(TColor32 c)
{
    return uint8_t(c >> 24);
}

// Weighted mix of two pixels in all four bytes: W = 255 gives F exactly, W = 0 gives B exactly.
[[nodiscard]] TColor32 CombineReg(TColor32 F, TColor32 B, uint8_t W);

class TCustomResampler;  // defined beside this unit (GR32_Resamplers.h)

class TBitmap32 {
public:
    using TAreaChangedEvent = std::function<void(const TRect&)>;

    TBitmap32() = default;
    TBitmap32(int width, int height);
    ~TBitmap32() = default;
    // Copies take the pixels only: subscribers and the resampler stay with the original.
    TBitmap32(const TBitmap32& other);
    TBitmap32& operator=(const TBitmap32& other);

    // New pixels are zero; the old contents are dropped when the size changes.
    void SetSize(int width, int height);
    [[nodiscard]] int Width() const { return FWidth; }
    [[nodiscard]] int Height() const { return FHeight; }
    [[nodiscard]] bool Empty() const { return FWidth == 0 || FHeight == 0; }
    [[nodiscard]] TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }

    [[nodiscard]] TColor32* Bits() { return FBits.data(); }
    [[nodiscard]] const TColor32* Bits() const { return FBits.data(); }
    [[nodiscard]] TColor32* ScanLine(int y) { return FBits.data() + size_t(y) * size_t(FWidth); }
    [[nodiscard]] const TColor32* ScanLine(int y) const { return FBits.data() + size_t(y) * size_t(FWidth); }
    [[nodiscard]] TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
    void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }

    // Size and pixels of src; reuses the own storage when the sizes match. When the new storage
    // cannot be had, raises EOutOfMemory and keeps size and pixels.
    void Assign(const TBitmap32& src);
    // Exchanges size and pixels with other, without copying; subscribers and resamplers stay.
    void SwapPixels(TBitmap32& other) noexcept;
    void Clear(TColor32 c = 0);

    // Area-changed notification: views subscribe and repaint the area they are told. Changed
    // allocates nothing, so that telling the views about a change already recorded cannot fail.
    int SubscribeAreaChanged(TAreaChangedEvent handler);
    void UnsubscribeAreaChanged(int id);
    void Changed() { Changed(BoundsRect()); }
    void Changed(const TRect& area);

    // 1:1 copy with the top-left corner at (x, y); alpha is ignored.
    void DrawTo(HDC dc, int x, int y) const;
    // Area src of the bitmap stretched onto dst (nearest pixel).
    void DrawTo(HDC dc, const TRect& dst, const TRect& src) const;

    [[nodiscard]] TCustomResampler* Resampler() const { return FResampler.get(); }
    // Takes ownership. A template so that the deleter is made where the resampler type is complete.
    template <class R>
    void SetResampler(std::unique_ptr<R> r)
    {
        FResampler = TResamplerPtr(r.release(), [](TCustomResampler* p) { delete static_cast<R*>(p); });
    }

private:
    using TResamplerPtr = std::unique_ptr<TCustomResampler, void (*)(TCustomResampler*)>;

    int FWidth = 0;
    int FHeight = 0;
    std::vector<TColor32> FBits;
    struct TSubscriber {
        int Id;  // 0: unsubscribed while being notified, removed once the notification is over
        TAreaChangedEvent Handler;
    };
    // A list, whose entries stay where they are while a handler subscribes or unsubscribes.
    std::list<TSubscriber> FSubscribers;
    int FNextSubscriberId = 1;
    int FNotifying = 0;
    TResamplerPtr FResampler{nullptr, nullptr};
};

// One byte per point, same arrangement as TBitmap32.
class TByteMap {
public:
    TByteMap() = default;
    TByteMap(int width, int height) { SetSize(width, height); }

    void SetSize(int width, int height);
    [[nodiscard]] int Width() const { return FWidth; }
    [[nodiscard]] int Height() const { return FHeight; }
    [[nodiscard]] bool Empty() const { return FWidth == 0 || FHeight == 0; }
    [[nodiscard]] uint8_t* Bits() { return FBits.data(); }
    [[nodiscard]] const uint8_t* Bits() const { return FBits.data(); }
    [[nodiscard]] uint8_t* ValPtr(int x, int y) { return FBits.data() + size_t(y) * size_t(FWidth) + size_t(x); }
    [[nodiscard]] const uint8_t* ValPtr(int x, int y) const
    {
        return FBits.data() + size_t(y) * size_t(FWidth) + size_t(x);
    }
    [[nodiscard]] uint8_t Value(int x, int y) const { return *ValPtr(x, y); }
    void SetValue(int x, int y, uint8_t v) { *ValPtr(x, y) = v; }
    void Clear(uint8_t v = 0);

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FBits;
};
