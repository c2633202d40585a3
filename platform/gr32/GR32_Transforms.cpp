#include "gr32/GR32_Transforms.h"

#include "gr32/GR32_RowKernels.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "sysutils/SysUtils.h"

namespace {

[[nodiscard]] bool VectorKernels()
{
    return GR32Rows::ActiveSimdLevel() != GR32Rows::TSimdLevel::Plain;
}

// Reverses n elements of src into dst (dst may be src itself).
template <class T>
void ReverseInto(const T* src, size_t n, T* dst)
{
    if constexpr (std::is_same_v<T, TColor32>) {
        if (VectorKernels()) {
            GR32Rows::Reverse(src, n, dst);
            return;
        }
    }
    if (src == dst)
        std::reverse(dst, dst + n);
    else
        std::reverse_copy(src, src + n, dst);
}

// Square tiles keep both the rows read and the rows written of a quarter turn in the cache; 8 x 8
// pixels measured fastest (a tile's column of reads stays within few cache lines).
constexpr int Tile = 8;

// Quarter turn of a W x H block of pixels into an H x W block. Clockwise: (x, y) -> (H-1-y, x);
// counter-clockwise: (x, y) -> (y, W-1-x).
template <class T>
void QuarterTurn(const T* src, int w, int h, T* dst, bool clockwise)
{
    if constexpr (std::is_same_v<T, TColor32>) {
        if (VectorKernels()) {
            GR32Rows::QuarterTurn(src, w, h, dst, clockwise);
            return;
        }
    }
    const size_t dstStride = static_cast<size_t>(h);
    for (int y0 = 0; y0 < h; y0 += Tile) {
        const int y1 = std::min(y0 + Tile, h);
        for (int x0 = 0; x0 < w; x0 += Tile) {
            const int x1 = std::min(x0 + Tile, w);
            for (int x = x0; x < x1; ++x) {
                const T* in = src + static_cast<size_t>(y0) * static_cast<size_t>(w) + static_cast<size_t>(x);
                if (clockwise) {
                    T* out = dst + static_cast<size_t>(x) * dstStride + static_cast<size_t>(h - 1 - y0);
                    for (int y = y0; y < y1; ++y, in += w, --out)
                        *out = *in;
                } else {
                    T* out = dst + static_cast<size_t>(w - 1 - x) * dstStride + static_cast<size_t>(y0);
                    for (int y = y0; y < y1; ++y, in += w, ++out)
                        *out = *in;
                }
            }
        }
    }
}

// TMap is TBitmap32 or TByteMap: Width, Height, Bits, SetSize, Assign-free copies through Bits.
template <class TMap>
void RotateQuarter(const TMap& Src, TMap& Dst, bool clockwise)
{
    const int w = Src.Width();
    const int h = Src.Height();
    if (&Src == &Dst) {
        TMap turned;
        RotateQuarter(Src, turned, clockwise);
        Dst = std::move(turned);
        return;
    }
    Dst.SetSize(h, w);
    if (w > 0 && h > 0)
        QuarterTurn(Src.Bits(), w, h, Dst.Bits(), clockwise);
}

template <class TMap>
void RotateHalf(const TMap& Src, TMap& Dst)
{
    const size_t n = static_cast<size_t>(Src.Width()) * static_cast<size_t>(Src.Height());
    if (&Src != &Dst)
        Dst.SetSize(Src.Width(), Src.Height());
    ReverseInto(Src.Bits(), n, Dst.Bits());
}

template <class TMap>
void MirrorRows(TMap& Map)
{
    // Each row is reversed in place by swapping its ends: no buffer, so a flip can also undo itself
    // where nothing may be allocated.
    const size_t w = static_cast<size_t>(Map.Width());
    auto* bits = Map.Bits();
    for (int y = 0; y < Map.Height(); ++y)
        ReverseInto(bits + static_cast<size_t>(y) * w, w, bits + static_cast<size_t>(y) * w);
}

template <class TMap>
void MirrorColumns(TMap& Map)
{
    const size_t w = static_cast<size_t>(Map.Width());
    auto* bits = Map.Bits();
    for (int top = 0, bottom = Map.Height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bits + static_cast<size_t>(top) * w, bits + static_cast<size_t>(top + 1) * w,
                         bits + static_cast<size_t>(bottom) * w);
}

}  // namespace

// One line per overload: they read as a table.
// clang-format off
void Rotate90(const TBitmap32& Src, TBitmap32& Dst) { RotateQuarter(Src, Dst, true); }
void Rotate180(const TBitmap32& Src, TBitmap32& Dst) { RotateHalf(Src, Dst); }
void Rotate270(const TBitmap32& Src, TBitmap32& Dst) { RotateQuarter(Src, Dst, false); }
void FlipHorz(TBitmap32& Bitmap) { MirrorRows(Bitmap); }
void FlipVert(TBitmap32& Bitmap) { MirrorColumns(Bitmap); }
// clang-format on

void RotateBy(const TBitmap32& Src, TBitmap32& Dst, int Angle)
{
    if (Angle % 90 != 0)
        throw ERangeError();
    switch (((Angle / 90) % 4 + 4) % 4) {
    case 1: Rotate90(Src, Dst); break;
    case 2: Rotate180(Src, Dst); break;
    case 3: Rotate270(Src, Dst); break;
    default:
        if (&Src != &Dst)
            Dst.Assign(Src);
        break;
    }
}

// One line per overload: they read as a table.
// clang-format off
void Rotate90(const TByteMap& Src, TByteMap& Dst) { RotateQuarter(Src, Dst, true); }
void Rotate180(const TByteMap& Src, TByteMap& Dst) { RotateHalf(Src, Dst); }
void Rotate270(const TByteMap& Src, TByteMap& Dst) { RotateQuarter(Src, Dst, false); }
void FlipHorz(TByteMap& Map) { MirrorRows(Map); }
void FlipVert(TByteMap& Map) { MirrorColumns(Map); }
// clang-format on
