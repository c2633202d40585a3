// Loads and roundings that the 256-bit row kernels share: pixels in the pairwise form that the
// 16-bit multiply-adds take.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>
#include <immintrin.h>

namespace GR32Rows::Avx2 {

#pragma GCC push_options
#pragma GCC target("avx2")

// Four neighbouring pixels of 16-bit values (two per 128-bit lane) as two interleaved pairs, one
// per lane (b0 b1 g0 g1 r0 r1 a0 a1).
inline __m256i PairUp(__m256i v)
{
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10,
                                           11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_shuffle_epi8(v, order);
}

// Four neighbouring pixels in that form.
inline __m256i FourPixels(const uint8_t* p)
{
    return PairUp(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

inline __m256i FourPixels(const int16_t* p)
{
    return PairUp(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// (v + half) >> shift on each 32-bit value.
inline __m256i RoundShift256(__m256i v, int shift)
{
    return _mm256_sra_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(1 << (shift - 1))), _mm_cvtsi32_si128(shift));
}

#pragma GCC pop_options

}  // namespace GR32Rows::Avx2

#endif
