#include "gr32/GR32_RowKernels.h"

#include "gr32/GR32_VectorPairs.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#define ORV_X86 1
#include <immintrin.h>
#endif

namespace GR32Rows {

TSimdLevel CappedSimdLevel(TSimdLevel Available, const char* Cap)
{
    if (Cap == nullptr)
        return Available;
    TSimdLevel limit = Available;
    if (std::strcmp(Cap, "plain") == 0)
        limit = TSimdLevel::Plain;
    else if (std::strcmp(Cap, "sse2") == 0)
        limit = TSimdLevel::Sse2;
    return std::min(Available, limit);
}

const char* SimdLevelName(TSimdLevel Level)
{
    switch (Level) {
    case TSimdLevel::Sse2: return "sse2";
    case TSimdLevel::Avx2: return "avx2";
    default: return "plain";
    }
}

namespace {

TSimdLevel ProcessorLevel()
{
#ifdef ORV_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return TSimdLevel::Avx2;
    if (__builtin_cpu_supports("sse2"))
        return TSimdLevel::Sse2;
#endif
    return TSimdLevel::Plain;
}

}  // namespace

TSimdLevel ActiveSimdLevel()
{
    static const TSimdLevel level = CappedSimdLevel(ProcessorLevel(), std::getenv("ORVELLA_SIMD"));
    return level;
}

bool PackTaps(const std::vector<int>& Start, const std::vector<int>& Count, const std::vector<int>& Offset,
              const std::vector<int32_t>& Weight, int Lo, int Hi, TPackedTaps& Packed)
{
    int longest = 1;
    for (int c : Count)
        longest = std::max(longest, c);
    const int taps = (longest + 3) / 4 * 4;
    if (Hi - Lo + 1 < taps)
        return false;
    for (int32_t w : Weight)
        if (w < INT16_MIN || w > INT16_MAX)
            return false;
    const size_t n = Start.size();
    Packed.Taps = taps;
    Packed.Start.resize(n);
    Packed.Run = ActiveSimdLevel() == TSimdLevel::Avx2 ? FindStridedRun(Start, Count, Offset, Weight) : TStridedRun{};
    const auto runFrom = static_cast<size_t>(Packed.Run.From);
    const auto runTo = runFrom + static_cast<size_t>(Packed.Run.Count);
    Packed.Weight.assign((n - (runTo - runFrom)) * static_cast<size_t>(taps) * 4, 0);
    for (size_t x = 0; x < n; ++x) {
        const int first = std::clamp(Start[x], Lo, Hi - taps + 1);
        Packed.Start[x] = first;
        if (x >= runFrom && x < runTo)
            continue;
        int16_t* out = Packed.Weight.data() + (Packed.WeightsOf(x) - Packed.Weight.data());
        for (int t = 0; t < Count[x]; ++t) {
            const int k = Start[x] + t - first;  // position within the padded run
            const auto w = static_cast<int16_t>(Weight[static_cast<size_t>(Offset[x] + t)]);
            // Pair k/2 occupies 8 values: w(even), w(odd), repeated four times.
            for (int r = 0; r < 4; ++r)
                out[(k / 2) * 8 + r * 2 + (k % 2)] = w;
        }
    }
    return true;
}

#ifdef ORV_X86

namespace {

// Consecutive weights two by two in one 32-bit word each (the odd one out paired with 0), as the
// multiply-add instructions take them against two interleaved rows.
class TWeightPairs {
public:
    TWeightPairs(const int16_t* w, int count)
    {
        const auto n = static_cast<size_t>((count + 1) / 2);
        int32_t* out = n <= std::size(FLocal) ? FLocal : (FMore.resize(n), FMore.data());
        for (int t = 0; t < count; t += 2) {
            const auto lo = static_cast<uint16_t>(w[t]);
            const auto hi = static_cast<uint16_t>(t + 1 < count ? w[t + 1] : 0);
            out[t / 2] = static_cast<int32_t>(lo | (static_cast<uint32_t>(hi) << 16));
        }
        FData = out;
    }
    [[nodiscard]] const int32_t* Data() const { return FData; }

private:
    int32_t FLocal[64];
    std::vector<int32_t> FMore;
    const int32_t* FData = nullptr;
};

}  // namespace

// ---- SSE2 -----------------------------------------------------------------------------------------

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

// Two neighbouring pixels as 16-bit channels interleaved pairwise: b0 b1 g0 g1 r0 r1 a0 a1.
inline __m128i PairOfPixels(const uint8_t* p)
{
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(v, _mm_srli_si128(v, 4)), _mm_setzero_si128());
}

inline __m128i PairOfPixels(const int16_t* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
}

// Four channel sums of one output pixel.
template <class In>
inline __m128i HorzSumSse2(const In* in, const int16_t* w, int taps)
{
    __m128i acc = _mm_setzero_si128();
    for (int t = 0; t < taps; t += 2, in += 8, w += 8)
        acc = _mm_add_epi32(acc,
                            _mm_madd_epi16(PairOfPixels(in), _mm_loadu_si128(reinterpret_cast<const __m128i*>(w))));
    return acc;
}

inline __m128i RoundShift(__m128i v, int shift)
{
    return _mm_sra_epi32(_mm_add_epi32(v, _mm_set1_epi32(1 << (shift - 1))), _mm_cvtsi32_si128(shift));
}

// Four channel sums stored as 16-bit values or as bytes, saturated.
inline void StoreFour(int16_t* out, __m128i s)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(s, s));
}
inline void StoreFour(uint8_t* out, __m128i s)
{
    const int v = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(s, s), _mm_setzero_si128()));
    std::memcpy(out, &v, 4);
}

template <class In, class Out>
void HorzSse2(const In* in, const TPackedTaps& taps, Out* out, int shift)
{
    const size_t n = taps.Start.size();
    for (size_t x = 0; x < n; ++x)
        StoreFour(
            out + x * 4,
            RoundShift(HorzSumSse2(in + static_cast<size_t>(taps.Start[x]) * 4, taps.WeightsOf(x), taps.Taps), shift));
}

// Eight values of a row as 16-bit values.
inline __m128i Load8(const uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i Load8(const int16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}


// Eight column sums of Count rows from column i, rounded and shifted, saturated to 16 bits.
template <class In>
inline __m128i VertEightSse2(const In* const* rows, const int32_t* pairs, int count, size_t i, int shift)
{
    __m128i lo = _mm_setzero_si128();
    __m128i hi = _mm_setzero_si128();
    for (int t = 0; t < count; t += 2) {
        const __m128i a = Load8(rows[t] + i);
        const __m128i b = Load8(rows[t + 1 < count ? t + 1 : t] + i);
        const __m128i pair = _mm_set1_epi32(pairs[t / 2]);
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair));
    }
    return _mm_packs_epi32(RoundShift(lo, shift), RoundShift(hi, shift));
}

// Columns [i, n) of the rows.
void VertSse2(const uint8_t* const* rows, const int16_t* w, const int32_t* pairs, int count, size_t i, size_t n,
              int16_t* out, int shift)
{
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), VertEightSse2(rows, pairs, count, i, shift));
    for (; i < n; ++i) {
        int32_t s = 0;
        for (int t = 0; t < count; ++t)
            s += w[t] * rows[t][i];
        out[i] = static_cast<int16_t>(
            std::clamp((s + (1 << (shift - 1))) >> shift, int32_t{INT16_MIN}, int32_t{INT16_MAX}));
    }
}

void VertSse2(const int16_t* const* rows, const int16_t* w, const int32_t* pairs, int count, size_t i, size_t n,
              uint8_t* out, int shift)
{
    for (; i + 8 <= n; i += 8) {
        const __m128i v = VertEightSse2(rows, pairs, count, i, shift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
    for (; i < n; ++i) {
        int32_t s = 0;
        for (int t = 0; t < count; ++t)
            s += w[t] * rows[t][i];
        out[i] = static_cast<uint8_t>(std::clamp((s + (1 << (shift - 1))) >> shift, 0, 255));
    }
}

void AddRowsSse2(const uint8_t* const* rows, int count, size_t i, size_t n, uint16_t* sums)
{
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i lo = zero;
        __m128i hi = zero;
        for (int t = 0; t < count; ++t) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + i));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), hi);
    }
    for (; i < n; ++i) {
        uint16_t s = 0;
        for (int t = 0; t < count; ++t)
            s = static_cast<uint16_t>(s + rows[t][i]);
        sums[i] = s;
    }
}


// Exact rounded quotients of four sums by an area of at most MaxBoxArea (so that every value
// below stays under 2^24, exact in single precision): the estimate from the reciprocal is off by at
// most one, and the remainder corrects it.
inline __m128i RoundedQuotients(__m128i sums, int area, float inverse)
{
    const __m128 n = _mm_cvtepi32_ps(_mm_add_epi32(sums, _mm_set1_epi32(area / 2)));
    const __m128 d = _mm_set1_ps(static_cast<float>(area));
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 q = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(n, _mm_set1_ps(inverse))));
    const __m128 r = _mm_sub_ps(n, _mm_mul_ps(q, d));
    q = _mm_add_ps(q, _mm_and_ps(_mm_cmpge_ps(r, d), one));
    q = _mm_sub_ps(q, _mm_and_ps(_mm_cmplt_ps(r, _mm_setzero_ps()), one));
    return _mm_cvttps_epi32(q);
}

void BoxAveragesSse2(const uint16_t* sums, const int* from, const int* to, const int* area, const float* inverse,
                     size_t n, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = 0; i < n; ++i) {
        __m128i acc = zero;
        for (int c = from[i]; c < to[i]; ++c) {
            const auto* column = reinterpret_cast<const __m128i*>(sums + static_cast<size_t>(c) * 4);
            acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(_mm_loadl_epi64(column), zero));
        }
        const __m128i q = RoundedQuotients(acc, area[i], inverse[i]);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), zero)));
    }
}

}  // namespace

#pragma GCC pop_options

// ---- AVX2 -----------------------------------------------------------------------------------------

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

using Avx2::FourPixels;
using Avx2::RoundShift256;

// Two outputs at once, four channel sums each: A and B are their runs (in one row or in two), WA and
// WB their weights (the same ones for two rows).
template <class In>
inline void HorzTwoAvx2(const In* a, const In* b, const int16_t* wa, const int16_t* wb, int taps, int shift,
                        __m128i& sa, __m128i& sb)
{
    __m256i accA = _mm256_setzero_si256();
    __m256i accB = _mm256_setzero_si256();
    for (int k = 0; k < taps * 4; k += 16) {
        const __m256i weightA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wa + k));
        const __m256i weightB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wb + k));
        accA = _mm256_add_epi32(accA, _mm256_madd_epi16(FourPixels(a + k), weightA));
        accB = _mm256_add_epi32(accB, _mm256_madd_epi16(FourPixels(b + k), weightB));
    }
    sa = RoundShift(_mm_add_epi32(_mm256_castsi256_si128(accA), _mm256_extracti128_si256(accA, 1)), shift);
    sb = RoundShift(_mm_add_epi32(_mm256_castsi256_si128(accB), _mm256_extracti128_si256(accB, 1)), shift);
}

// Outputs [From, To) along one row, two at a time (the last one twice when their number is odd).
template <class In, class Out>
void HorzAvx2(const In* in, const TPackedTaps& taps, Out* out, int shift, size_t from, size_t n)
{
    for (size_t x = from; x < n; x += 2) {
        const size_t y = std::min(x + 1, n - 1);
        __m128i sx;
        __m128i sy;
        HorzTwoAvx2(in + static_cast<size_t>(taps.Start[x]) * 4, in + static_cast<size_t>(taps.Start[y]) * 4,
                    taps.WeightsOf(x), taps.WeightsOf(y), taps.Taps, shift, sx, sy);
        StoreFour(out + x * 4, sx);
        if (y > x)
            StoreFour(out + y * 4, sy);
    }
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
}

// Outputs [From, To) along two rows with the same taps: the weights are loaded once for both.
void HorzRowPairAvx2(const uint8_t* in0, const uint8_t* in1, const TPackedTaps& taps, int16_t* out0, int16_t* out1,
                     int shift, size_t from, size_t n)
{
    for (size_t x = from; x < n; ++x) {
        const auto at = static_cast<size_t>(taps.Start[x]) * 4;
        const int16_t* w = taps.WeightsOf(x);
        __m128i s0;
        __m128i s1;
        HorzTwoAvx2(in0 + at, in1 + at, w, w, taps.Taps, shift, s0, s1);
        StoreFour(out0 + x * 4, s0);
        StoreFour(out1 + x * 4, s1);
    }
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
}

inline __m256i Load16(const uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m256i Load16(const int16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}


// Blocks x 16 column sums from column i, in order, saturated to 16 bits. Wider blocks share the
// loop's loads of row pointers and weights among more columns.
template <int Blocks, class In>
inline void VertBlocksAvx2(const In* const* rows, const int32_t* pairs, int count, size_t i, int shift,
                           __m256i (&result)[Blocks])
{
    __m256i lo[Blocks];
    __m256i hi[Blocks];
    for (int k = 0; k < Blocks; ++k)
        lo[k] = hi[k] = _mm256_setzero_si256();
    auto add = [&](const In* ra, const In* rb, __m256i pair) {
        // The rows are read side by side, more streams than the hardware prefetcher follows well.
        _mm_prefetch(reinterpret_cast<const char*>(ra + i) + 1024, _MM_HINT_T0);
        if (rb)
            _mm_prefetch(reinterpret_cast<const char*>(rb + i) + 1024, _MM_HINT_T0);
        for (int k = 0; k < Blocks; ++k) {
            const __m256i a = Load16(ra + i + 16 * k);
            const __m256i b = rb ? Load16(rb + i + 16 * k) : _mm256_setzero_si256();
            lo[k] = _mm256_add_epi32(lo[k], _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), pair));
            hi[k] = _mm256_add_epi32(hi[k], _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), pair));
        }
    };
    int t = 0;
    for (; t + 2 <= count; t += 2)
        add(rows[t], rows[t + 1], _mm256_set1_epi32(pairs[t / 2]));
    if (t < count)
        add(rows[t], nullptr, _mm256_set1_epi32(pairs[t / 2]));
    // Within each lane the unpacks split the values 0-3 and 4-7; the pack puts them back in order.
    for (int k = 0; k < Blocks; ++k)
        result[k] = _mm256_packs_epi32(RoundShift256(lo[k], shift), RoundShift256(hi[k], shift));
}

void VertAvx2(const uint8_t* const* rows, const int16_t* w, const int32_t* pairs, int count, size_t n, int16_t* out,
              int shift)
{
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m256i v[4];
        VertBlocksAvx2(rows, pairs, count, i, shift, v);
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16 * k), v[k]);
    }
    for (; i + 16 <= n; i += 16) {
        __m256i v[1];
        VertBlocksAvx2(rows, pairs, count, i, shift, v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v[0]);
    }
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
    VertSse2(rows, w, pairs, count, i, n, out, shift);
}

void VertAvx2(const int16_t* const* rows, const int16_t* w, const int32_t* pairs, int count, size_t n, uint8_t* out,
              int shift)
{
    size_t i = 0;
    auto store = [&](size_t at, __m256i a, __m256i b) {
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), packed);
    };
    for (; i + 64 <= n; i += 64) {
        __m256i v[4];
        VertBlocksAvx2(rows, pairs, count, i, shift, v);
        store(i, v[0], v[1]);
        store(i + 32, v[2], v[3]);
    }
    for (; i + 32 <= n; i += 32) {
        __m256i v[2];
        VertBlocksAvx2(rows, pairs, count, i, shift, v);
        store(i, v[0], v[1]);
    }
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
    VertSse2(rows, w, pairs, count, i, n, out, shift);
}

void AddRowsAvx2(const uint8_t* const* rows, int count, size_t n, uint16_t* sums)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i lo = _mm256_setzero_si256();
        __m256i hi = _mm256_setzero_si256();
        for (int t = 0; t < count; ++t) {
            _mm_prefetch(reinterpret_cast<const char*>(rows[t] + i) + 1024, _MM_HINT_T0);
            lo = _mm256_add_epi16(lo, Load16(rows[t] + i));
            hi = _mm256_add_epi16(hi, Load16(rows[t] + i + 16));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 16), hi);
    }
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
    AddRowsSse2(rows, count, i, n, sums);
}

// Column sums of Count rows of bytes with small weights (pmaddubsw: a pixel pair times a weight
// pair into 16 bits), 32 columns a block, Blocks blocks per pass over the rows. Within each 128-bit
// lane the byte unpacks split the columns 0-7 and 8-15; the lane permutes put them back in order.
// Carried: the sums start from Carry, and Carry takes the same rows' sums with the weight pairs
// Next (zeros when Next is null).
template <int Blocks, bool Carried>
inline void VertSmallBlocksAvx2(const uint8_t* const* rows, const int16_t* pairs, const int16_t* next, int count,
                                size_t i, int shift, int16_t* carry, int16_t* out)
{
    __m256i lo[Blocks], hi[Blocks], nextLo[Blocks], nextHi[Blocks];
    for (int k = 0; k < Blocks; ++k)
        lo[k] = hi[k] = nextLo[k] = nextHi[k] = _mm256_setzero_si256();
    for (int t = 0; t < count; t += 2) {
        const uint8_t* ra = rows[t] + i;
        const uint8_t* rb = t + 1 < count ? rows[t + 1] + i : nullptr;
        _mm_prefetch(reinterpret_cast<const char*>(ra) + 1024, _MM_HINT_T0);
        if (rb)
            _mm_prefetch(reinterpret_cast<const char*>(rb) + 1024, _MM_HINT_T0);
        const __m256i pair = _mm256_set1_epi16(pairs[t / 2]);
        const __m256i nextPair = _mm256_set1_epi16(next ? next[t / 2] : 0);
        for (int k = 0; k < Blocks; ++k) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra + 32 * k));
            const __m256i b = rb ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rb + 32 * k))
                                 : _mm256_setzero_si256();
            const __m256i l = _mm256_unpacklo_epi8(a, b);
            const __m256i h = _mm256_unpackhi_epi8(a, b);
            lo[k] = _mm256_add_epi16(lo[k], _mm256_maddubs_epi16(l, pair));
            hi[k] = _mm256_add_epi16(hi[k], _mm256_maddubs_epi16(h, pair));
            if constexpr (Carried) {
                nextLo[k] = _mm256_add_epi16(nextLo[k], _mm256_maddubs_epi16(l, nextPair));
                nextHi[k] = _mm256_add_epi16(nextHi[k], _mm256_maddubs_epi16(h, nextPair));
            }
        }
    }
    // The sums are below 2^15 and the rounded ones below 2^16: logical shifts on 16 bits are exact.
    const __m128i count128 = _mm_cvtsi32_si128(shift > 0 ? shift : -shift);
    const __m256i round = _mm256_set1_epi16(static_cast<int16_t>(shift > 0 ? 1 << (shift - 1) : 0));
    for (int k = 0; k < Blocks; ++k) {
        __m256i sums[2] = {_mm256_permute2x128_si256(lo[k], hi[k], 0x20),
                           _mm256_permute2x128_si256(lo[k], hi[k], 0x31)};
        if constexpr (Carried) {
            auto* c = reinterpret_cast<__m256i*>(carry + i + 32 * k);
            sums[0] = _mm256_add_epi16(sums[0], _mm256_loadu_si256(c));
            sums[1] = _mm256_add_epi16(sums[1], _mm256_loadu_si256(c + 1));
            _mm256_storeu_si256(c, _mm256_permute2x128_si256(nextLo[k], nextHi[k], 0x20));
            _mm256_storeu_si256(c + 1, _mm256_permute2x128_si256(nextLo[k], nextHi[k], 0x31));
        }
        for (int half = 0; half < 2; ++half) {
            const __m256i v = shift > 0 ? _mm256_srl_epi16(_mm256_add_epi16(sums[half], round), count128)
                                        : _mm256_sll_epi16(sums[half], count128);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32 * k + 16 * half), v);
        }
    }
}

// Weights two by two in one 16-bit word each (the odd one out paired with 0), as pmaddubsw takes
// them against two interleaved rows of bytes.
void SmallWeightPairs(const int8_t* w, int count, int16_t* pairs)
{
    for (int t = 0; t < count; t += 2) {
        const auto lo = static_cast<uint8_t>(w[t]);
        const auto hi = static_cast<uint8_t>(t + 1 < count ? w[t + 1] : 0);
        pairs[t / 2] = static_cast<int16_t>(lo | (hi << 8));
    }
}

template <bool Carried>
void VertSmallWeightsAvx2(const uint8_t* const* rows, const int8_t* w, const int8_t* next, int count, size_t n,
                          int16_t* carry, int16_t* out, int shift)
{
    int16_t pairs[64];
    int16_t nextPairs[64];
    SmallWeightPairs(w, count, pairs);
    if (next)
        SmallWeightPairs(next, count, nextPairs);
    const int16_t* np = next ? nextPairs : nullptr;
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
        VertSmallBlocksAvx2<2, Carried>(rows, pairs, np, count, i, shift, carry, out);
    for (; i + 32 <= n; i += 32)
        VertSmallBlocksAvx2<1, Carried>(rows, pairs, np, count, i, shift, carry, out);
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
    for (; i < n; ++i) {
        int32_t sum = Carried ? carry[i] : 0;
        int32_t nextSum = 0;
        for (int t = 0; t < count; ++t) {
            sum += w[t] * rows[t][i];
            nextSum += next ? next[t] * rows[t][i] : 0;
        }
        if (Carried)
            carry[i] = static_cast<int16_t>(nextSum);
        out[i] = static_cast<int16_t>(shift > 0 ? (sum + (1 << (shift - 1))) >> shift : sum << -shift);
    }
}

// Sums of neighbouring columns two by two, in place: columns (4 16-bit values each) 2j and 2j+1
// into column j.
void AddColumnPairsAvx2(uint16_t* sums, size_t columns)
{
    size_t j = 0;
    for (; 2 * j + 8 <= columns; j += 4) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 8 * j));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 8 * j + 16));
        // Columns as 64-bit elements: a = 0 1 | 2 3, b = 4 5 | 6 7.
        const __m256i even = _mm256_unpacklo_epi64(a, b);  // 0 4 | 2 6
        const __m256i odd = _mm256_unpackhi_epi64(a, b);   // 1 5 | 3 7
        const __m256i pairSums = _mm256_permute4x64_epi64(_mm256_add_epi16(even, odd), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 4 * j), pairSums);
    }
    for (; 2 * j + 1 < columns; ++j)
        for (size_t c = 0; c < 4; ++c)
            sums[4 * j + c] = static_cast<uint16_t>(sums[8 * j + c] + sums[8 * j + 4 + c]);
}

void BoxAveragesUniformAvx2(uint16_t* sums, int widthShift, int areaShift, size_t n, uint32_t* out)
{
    for (int level = widthShift; level > 0; --level)
        AddColumnPairsAvx2(sums, n << level);
    const __m128i count = _mm_cvtsi32_si128(areaShift);
    const __m256i round = _mm256_set1_epi16(static_cast<int16_t>(areaShift > 0 ? 1 << (areaShift - 1) : 0));
    auto averages = [&](size_t at) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 4 * at));
        return _mm256_srl_epi16(_mm256_add_epi16(v, round), count);
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(averages(i), averages(i + 4)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    }
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
    for (; i < n; ++i) {
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t sum = sums[4 * i + static_cast<size_t>(c)];
            p |= ((sum + (areaShift > 0 ? 1u << (areaShift - 1) : 0u)) >> areaShift) << (8 * c);
        }
        out[i] = p;
    }
}

}  // namespace

#pragma GCC pop_options

#endif  // ORV_X86

// ---- dispatch: callers reach these only at level Sse2 or above --------------------------------

namespace {

// Both ways between bytes and 16-bit values.
template <class In, class Out>
void Horz(const In* in, const TPackedTaps& taps, Out* out, int shift)
{
#ifdef ORV_X86
    if (ActiveSimdLevel() != TSimdLevel::Avx2) {
        HorzSse2(in, taps, out, shift);
        return;
    }
    // The outputs before the strided run, the run, the outputs after it.
    const TStridedRun& run = taps.Run;
    const auto from = static_cast<size_t>(run.From);
    const auto to = static_cast<size_t>(run.From + run.Count);
    HorzAvx2(in, taps, out, shift, 0, run.Count > 0 ? from : taps.Start.size());
    if (run.Count > 0) {
        HorzStrided(in, run, out + from * 4, shift);
        HorzAvx2(in, taps, out, shift, to, taps.Start.size());
    }
#endif
}

template <class In, class Out>
void Vert(const In* const* rows, const int16_t* w, int count, size_t n, Out* out, int shift)
{
#ifdef ORV_X86
    const TWeightPairs pairs(w, count);
    if (ActiveSimdLevel() == TSimdLevel::Avx2)
        VertAvx2(rows, w, pairs.Data(), count, n, out, shift);
    else
        VertSse2(rows, w, pairs.Data(), count, 0, n, out, shift);
#endif
}

}  // namespace

void HorzBytesToShorts(const uint8_t* In, const TPackedTaps& Taps, int16_t* Out, int Shift)
{
    Horz(In, Taps, Out, Shift);
}

void HorzShortsToBytes(const int16_t* In, const TPackedTaps& Taps, uint8_t* Out, int Shift)
{
    Horz(In, Taps, Out, Shift);
}

void VertBytesToShorts(const uint8_t* const* Rows, const int16_t* W, int Count, size_t N, int16_t* Out, int Shift)
{
    Vert(Rows, W, Count, N, Out, Shift);
}

void VertShortsToBytes(const int16_t* const* Rows, const int16_t* W, int Count, size_t N, uint8_t* Out, int Shift)
{
    Vert(Rows, W, Count, N, Out, Shift);
}

void AddRows(const uint8_t* const* Rows, int Count, size_t N, uint16_t* Sums)
{
#ifdef ORV_X86
    if (ActiveSimdLevel() == TSimdLevel::Avx2)
        AddRowsAvx2(Rows, Count, N, Sums);
    else
        AddRowsSse2(Rows, Count, 0, N, Sums);
#endif
}

void BoxAverages(const uint16_t* Sums, const int* From, const int* To, const int* Area, const float* Inverse, size_t N,
                 uint32_t* Out)
{
#ifdef ORV_X86
    if (ActiveSimdLevel() != TSimdLevel::Plain) {
        BoxAveragesSse2(Sums, From, To, Area, Inverse, N, Out);
        return;
    }
#endif
    (void)Sums, (void)From, (void)To, (void)Area, (void)Inverse, (void)N, (void)Out;
}

void HorzRowPair(const uint8_t* In0, const uint8_t* In1, const TPackedTaps& Taps, int16_t* Out0, int16_t* Out1,
                 int Shift)
{
#ifdef ORV_X86
    if (ActiveSimdLevel() == TSimdLevel::Avx2) {
        const TStridedRun& run = Taps.Run;
        const auto from = static_cast<size_t>(run.From);
        const auto to = static_cast<size_t>(run.From + run.Count);
        HorzRowPairAvx2(In0, In1, Taps, Out0, Out1, Shift, 0, run.Count > 0 ? from : Taps.Start.size());
        if (run.Count > 0) {
            HorzStrided(In0, run, Out0 + from * 4, Shift);
            HorzStrided(In1, run, Out1 + from * 4, Shift);
            HorzRowPairAvx2(In0, In1, Taps, Out0, Out1, Shift, to, Taps.Start.size());
        }
        return;
    }
#endif
    HorzBytesToShorts(In0, Taps, Out0, Shift);
    HorzBytesToShorts(In1, Taps, Out1, Shift);
}

void VertSmallWeights(const uint8_t* const* Rows, const int8_t* W, int Count, size_t N, int16_t* Out, int Shift)
{
#ifdef ORV_X86
    VertSmallWeightsAvx2<false>(Rows, W, nullptr, Count, N, nullptr, Out, Shift);
#endif
}

void VertSmallWeightsCarried(const uint8_t* const* Rows, const int8_t* W, const int8_t* Next, int Count, size_t N,
                             int16_t* Carry, int16_t* Out, int Shift)
{
#ifdef ORV_X86
    VertSmallWeightsAvx2<true>(Rows, W, Next, Count, N, Carry, Out, Shift);
#endif
}

void BoxAveragesUniform(uint16_t* Sums, int WidthShift, int AreaShift, size_t N, uint32_t* Out)
{
#ifdef ORV_X86
    BoxAveragesUniformAvx2(Sums, WidthShift, AreaShift, N, Out);
#endif
}

}  // namespace GR32Rows
