// Quarter turns and reversals of rows of pixels with the SSE2 instructions.
#include "gr32/GR32_RowKernels.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define ORV_X86 1
#include <immintrin.h>
#endif

namespace GR32Rows {

#ifdef ORV_X86

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

// Four rows of four pixels turned into four columns: a0 b0 c0 d0, a1 b1 c1 d1, ...
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    const __m128i t0 = _mm_unpacklo_epi32(a, b);
    const __m128i t1 = _mm_unpacklo_epi32(c, d);
    const __m128i t2 = _mm_unpackhi_epi32(a, b);
    const __m128i t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
}

inline __m128i LoadPixels(const uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StorePixels(uint32_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Writes four pixels; streamed (non-temporal) stores let the written lines bypass the cache
// without being read in first. They need 16-byte aligned addresses.
template <bool Stream>
inline void StorePixelsAs(uint32_t* p, __m128i v)
{
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Strips of 16 source rows are read front to back; each block of 4 columns of a strip becomes 64
// contiguous bytes in each of 4 result rows, so every result line is written whole at once (and
// line-aligned where the rows allow: the strips are placed so that their result columns start at
// multiples of 16). Blocks of 4 x 4 pixels are turned in registers. Ragged edges are covered by one
// more strip or block that overlaps its neighbour (it writes the same pixels again); writing them one
// by one would touch a cache line and a page per pixel.
template <bool Stream>
void QuarterTurnSse2(const uint32_t* src, int w, int h, uint32_t* dst, bool clockwise)
{
    constexpr int Strip = 16;
    const auto W = static_cast<size_t>(w);
    const auto H = static_cast<size_t>(h);
    if (w < 4 || h < Strip) {
        for (size_t y = 0; y < H; ++y)
            for (size_t x = 0; x < W; ++x)
                dst[clockwise ? x * H + (H - 1 - y) : (W - 1 - x) * H + y] = src[y * W + x];
        return;
    }
    // Both ways the result rows are written in ascending order: counter-clockwise, the source
    // columns are taken from the right.
    const int blocks = (w + 3) / 4;
    auto turnStrip = [&](int y0) {
        for (int i = 0; i < blocks; ++i) {
            const int x = clockwise ? std::min(4 * i, w - 4) : std::max(w - 4 - 4 * i, 0);
            for (int k = 0; k < Strip; k += 4) {
                const auto y = static_cast<size_t>(y0 + k);
                const uint32_t* r = src + y * W + static_cast<size_t>(x);
                __m128i a = LoadPixels(r);
                __m128i b = LoadPixels(r + W);
                __m128i c = LoadPixels(r + 2 * W);
                __m128i d = LoadPixels(r + 3 * W);
                if (clockwise) {
                    // Bottom row first: each column comes out in the order it is written.
                    Transpose4(d, c, b, a);
                    uint32_t* o = dst + static_cast<size_t>(x) * H + (H - 4 - y);
                    StorePixelsAs<Stream>(o, d);
                    StorePixelsAs<Stream>(o + H, c);
                    StorePixelsAs<Stream>(o + 2 * H, b);
                    StorePixelsAs<Stream>(o + 3 * H, a);
                } else {
                    Transpose4(a, b, c, d);
                    uint32_t* o = dst + (W - 1 - static_cast<size_t>(x)) * H + y;
                    StorePixelsAs<Stream>(o - 3 * H, d);
                    StorePixelsAs<Stream>(o - 2 * H, c);
                    StorePixelsAs<Stream>(o - H, b);
                    StorePixelsAs<Stream>(o, a);
                }
            }
        }
    };
    // Clockwise, source row y lands in result column H-1-y: the strips end where H - y is a
    // multiple of 16. Counter-clockwise, row y lands in column y.
    const int first = clockwise ? h % Strip : 0;
    if (first > 0)
        turnStrip(0);
    int y0 = first;
    for (; y0 + Strip <= h; y0 += Strip)
        turnStrip(y0);
    if (y0 < h)
        turnStrip(h - Strip);
    if (Stream)
        _mm_sfence();  // the streamed stores are visible before anyone reads the result
}

// Every 4 x 4 block lands on a 16-byte boundary when the result rows (H pixels) are a multiple of 4
// pixels long and the result starts on one; the strips start at multiples of 4 rows then.
void QuarterTurnSse2(const uint32_t* src, int w, int h, uint32_t* dst, bool clockwise)
{
    if (h % 4 == 0 && (reinterpret_cast<uintptr_t>(dst) & 15) == 0)
        QuarterTurnSse2<true>(src, w, h, dst, clockwise);
    else
        QuarterTurnSse2<false>(src, w, h, dst, clockwise);
}

inline __m128i Reversed(__m128i v)
{
    return _mm_shuffle_epi32(v, 0x1B);
}

void ReverseSse2(const uint32_t* src, size_t n, uint32_t* dst)
{
    size_t i = 0;
    if (src == dst) {
        for (; 2 * i + 8 <= n; i += 4) {
            const __m128i a = LoadPixels(dst + i);
            const __m128i b = LoadPixels(dst + n - 4 - i);
            StorePixels(dst + i, Reversed(b));
            StorePixels(dst + n - 4 - i, Reversed(a));
        }
        std::reverse(dst + i, dst + n - i);
        return;
    }
    for (; i + 4 <= n; i += 4)
        StorePixels(dst + i, Reversed(LoadPixels(src + n - 4 - i)));
    for (; i < n; ++i)
        dst[i] = src[n - 1 - i];
}
}  // namespace

#pragma GCC pop_options

#endif  // ORV_X86

void QuarterTurn(const uint32_t* Src, int W, int H, uint32_t* Dst, bool Clockwise)
{
#ifdef ORV_X86
    if (ActiveSimdLevel() != TSimdLevel::Plain) {
        QuarterTurnSse2(Src, W, H, Dst, Clockwise);
        return;
    }
#endif
    (void)Src, (void)W, (void)H, (void)Dst, (void)Clockwise;
}

void Reverse(const uint32_t* Src, size_t N, uint32_t* Dst)
{
#ifdef ORV_X86
    if (ActiveSimdLevel() != TSimdLevel::Plain) {
        ReverseSse2(Src, N, Dst);
        return;
    }
#endif
    (void)Src, (void)N, (void)Dst;
}

}  // namespace GR32Rows
