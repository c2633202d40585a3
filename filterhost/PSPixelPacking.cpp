#include "PSPixelPacking.h"

#include <cstring>

#include <tmmintrin.h>

namespace {

// Red, green and blue of 4 pixels into 12 bytes.
inline void PackRGB4(const TColor32* src, uint8_t* dst)
{
    // bswap turns 0xAARRGGBB into bytes AA RR GG BB; shifting out the alpha leaves R G B in memory order.
    const uint32_t a = __builtin_bswap32(src[0]) >> 8;
    const uint32_t b = __builtin_bswap32(src[1]) >> 8;
    const uint32_t c = __builtin_bswap32(src[2]) >> 8;
    const uint32_t d = __builtin_bswap32(src[3]) >> 8;
    const uint32_t w[3] = {a | (b << 24), (b >> 8) | (c << 16), (c >> 16) | (d << 8)};
    std::memcpy(dst, w, 12);
}

inline void PackRGB1(TColor32 p, uint8_t* dst)
{
    dst[0] = uint8_t(p >> 16);
    dst[1] = uint8_t(p >> 8);
    dst[2] = uint8_t(p);
}

// 12 bytes of red, green and blue into 4 pixels, each keeping its alpha byte.
inline void UnpackRGB4(const uint8_t* src, TColor32* dst)
{
    uint32_t w[3];
    std::memcpy(w, src, 12);
    const uint32_t rgb[4] = {w[0] & 0xFFFFFFu, (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8),
                             (w[1] >> 16) | ((w[2] & 0xFFu) << 16), w[2] >> 8};
    for (int k = 0; k < 4; ++k)
        dst[k] = (dst[k] & 0xFF000000u) | __builtin_bswap32(rgb[k] << 8);
}

inline void UnpackRGB1(const uint8_t* src, TColor32& dst)
{
    dst = (dst & 0xFF000000u) | (TColor32(src[0]) << 16) | (TColor32(src[1]) << 8) | TColor32(src[2]);
}

void PackRGBRowPlain(const TColor32* src, uint8_t* dst, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        PackRGB4(src + i, dst + i * 3);
    for (; i < n; ++i)
        PackRGB1(src[i], dst + i * 3);
}

void UnpackRGBRowPlain(const uint8_t* src, TColor32* dst, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        UnpackRGB4(src + i * 3, dst + i);
    for (; i < n; ++i)
        UnpackRGB1(src + i * 3, dst[i]);
}

// The same with byte shuffles, 16 pixels (48 bytes) per step.
__attribute__((target("ssse3"))) void PackRGBRowSsse3(const TColor32* src, uint8_t* dst, int n)
{
    // Pixel bytes B G R A -> R G B, four pixels into the low 12 bytes.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), order);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)), order);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)), order);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12)), order);
        auto* out = reinterpret_cast<__m128i*>(dst + i * 3);
        _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    PackRGBRowPlain(src + i, dst + i * 3, n - i);
}

__attribute__((target("ssse3"))) void UnpackRGBRowSsse3(const uint8_t* src, TColor32* dst, int n)
{
    // R G B of four pixels -> B G R and a zero alpha byte.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(src + i * 3);
        const __m128i x = _mm_loadu_si128(in);
        const __m128i y = _mm_loadu_si128(in + 1);
        const __m128i z = _mm_loadu_si128(in + 2);
        const __m128i parts[4] = {x, _mm_alignr_epi8(y, x, 12), _mm_alignr_epi8(z, y, 8), _mm_srli_si128(z, 4)};
        for (int k = 0; k < 4; ++k) {
            auto* out = reinterpret_cast<__m128i*>(dst + i + 4 * k);
            const __m128i kept = _mm_and_si128(_mm_loadu_si128(out), alpha);
            _mm_storeu_si128(out, _mm_or_si128(kept, _mm_shuffle_epi8(parts[k], order)));
        }
    }
    UnpackRGBRowPlain(src + i * 3, dst + i, n - i);
}

}  // namespace

TPackRow PackRGBRow()
{
    static const TPackRow row = __builtin_cpu_supports("ssse3") ? &PackRGBRowSsse3 : &PackRGBRowPlain;
    return row;
}

TUnpackRow UnpackRGBRow()
{
    static const TUnpackRow row = __builtin_cpu_supports("ssse3") ? &UnpackRGBRowSsse3 : &UnpackRGBRowPlain;
    return row;
}
