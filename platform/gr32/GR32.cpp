#include "gr32/GR32.h"

#include <algorithm>
#include <new>

#include "sysutils/CheckedSize.h"
#include "sysutils/SysUtils.h"
#include "win32/ScopeExit.h"

#ifdef _WIN32
#include "win32/Dib.h"
#endif

TColor32 CombineReg(TColor32 F, TColor32 B, uint8_t W)
{
    const uint32_t wf = W;
    const uint32_t wb = 255u - W;
    TColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t f = (F >> shift) & 0xFFu;
        const uint32_t b = (B >> shift) & 0xFFu;
        // Rounded division by 255; exact for both end weights.
        const uint32_t mixed = (f * wf + b * wb + 127u) / 255u;
        result |= mixed << shift;
    }
    return result;
}

namespace {

// Resizes v to n elements of value, reporting a failure as the platform's out-of-memory error.
template <class T>
void AssignOrFail(std::vector<T>& v, size_t n, T value)
{
    if (n > v.max_size())
        throw EOutOfMemory();
    try {
        v.assign(n, value);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

// Gives a grid of pixels a new size, cleared to zero (no pixels at all when the area is 0); the
// same size keeps the pixels as they are.
template <class T>
void ResizeGrid(std::vector<T>& bits, int& gridWidth, int& gridHeight, int width, int height)
{
    const size_t area = CheckedArea(width, height, sizeof(T));
    if (width == gridWidth && height == gridHeight)
        return;
    if (area == 0) {
        width = 0;
        height = 0;
    }
    AssignOrFail(bits, area, T(0));
    gridWidth = width;
    gridHeight = height;
}

}  // namespace

TBitmap32::TBitmap32(int width, int height)
{
    SetSize(width, height);
}

TBitmap32::TBitmap32(const TBitmap32& other) : FWidth(other.FWidth), FHeight(other.FHeight), FBits(other.FBits) {}

TBitmap32& TBitmap32::operator=(const TBitmap32& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void TBitmap32::SetSize(int width, int height)
{
    ResizeGrid(FBits, FWidth, FHeight, width, height);
}

void TBitmap32::Assign(const TBitmap32& src)
{
    if (this == &src)
        return;
    // One pass over the pixels: storage that is large enough is reused, and new storage is written
    // by the copy itself rather than cleared first. A reallocation that fails leaves the old pixels.
    try {
        FBits.assign(src.FBits.begin(), src.FBits.end());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    FWidth = src.FWidth;
    FHeight = src.FHeight;
}

void TBitmap32::SwapPixels(TBitmap32& other) noexcept
{
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    FBits.swap(other.FBits);
}

void TBitmap32::Clear(TColor32 c)
{
    std::fill(FBits.begin(), FBits.end(), c);
}

int TBitmap32::SubscribeAreaChanged(TAreaChangedEvent handler)
{
    const int id = FNextSubscriberId++;
    FSubscribers.push_back({id, std::move(handler)});
    return id;
}

void TBitmap32::UnsubscribeAreaChanged(int id)
{
    const auto it = std::find_if(FSubscribers.begin(), FSubscribers.end(),
                                 [id](const TSubscriber& entry) { return entry.Id == id; });
    if (it == FSubscribers.end())
        return;
    if (FNotifying > 0)
        it->Id = 0;  // its handler may be the one running
    else
        FSubscribers.erase(it);
}

void TBitmap32::Changed(const TRect& area)
{
    if (FSubscribers.empty())
        return;
    // Those subscribed by a handler are told from the next change on.
    const auto last = std::prev(FSubscribers.end());
    ++FNotifying;
    const win32::ScopeExit done([this]() noexcept {
        if (--FNotifying == 0)
            FSubscribers.remove_if([](const TSubscriber& entry) { return entry.Id == 0; });
    });
    for (auto it = FSubscribers.begin();; ++it) {
        if (it->Id != 0 && it->Handler)
            it->Handler(area);
        if (it == last)
            break;
    }
}

void TBitmap32::DrawTo(HDC dc, int x, int y) const
{
#ifdef _WIN32
    if (Empty() || dc == nullptr)
        return;
    const BITMAPINFO info = win32::topDownDib32(FWidth, FHeight);
    SetDIBitsToDevice(dc, x, y, DWORD(FWidth), DWORD(FHeight), 0, 0, 0, UINT(FHeight), FBits.data(), &info,
                      DIB_RGB_COLORS);
#else
    (void)dc;
    (void)x;
    (void)y;
#endif
}

void TBitmap32::DrawTo(HDC dc, const TRect& dst, const TRect& src) const
{
#ifdef _WIN32
    if (Empty() || dc == nullptr || dst.IsEmpty() || src.IsEmpty())
        return;
    const BITMAPINFO info = win32::topDownDib32(FWidth, FHeight);
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, dst.Left, dst.Top, dst.Width(), dst.Height(), src.Left, src.Top, src.Width(), src.Height(),
                  FBits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
#else
    (void)dc;
    (void)dst;
    (void)src;
#endif
}

void TByteMap::SetSize(int width, int height)
{
    ResizeGrid(FBits, FWidth, FHeight, width, height);
}

void TByteMap::Clear(uint8_t v)
{
    std::fill(FBits.begin(), FBits.end(), v);
}
