#include "gr32/GR32_StridedRows.h"

#include "gr32/GR32_VectorPairs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define ORV_X86 1
#endif

namespace GR32Rows {
namespace {

// Outputs per chunk of the converted row: the conversion stays in the first-level cache.
constexpr int Chunk = 64;
// The largest stride and run of taps taken, which bound the chunk's buffer on the stack.
constexpr int MaxStride = 16, MaxTaps = 256;
// Runs shorter than this are left to the per-output kernels.
constexpr int MinRun = 16;
constexpr int PrefetchAhead = 2048;  // bytes
// Groups of four pixels that one chunk reads at most.
constexpr int MaxGroups = (MaxStride * (Chunk - 1) + MaxTaps) / 4;

bool SameWeights(const int32_t* a, const int32_t* b, int n)
{
    return std::equal(a, a + n, b);
}

}  // namespace

TStridedRun FindStridedRun(const std::vector<int>& Start, const std::vector<int>& Count, const std::vector<int>& Offset,
                           const std::vector<int32_t>& Weight)
{
    const size_t n = Start.size();
    size_t bestFrom = 0;
    size_t bestLength = 0;
    for (size_t x = 0; x + 1 < n;) {
        const int stride = Start[x + 1] - Start[x];
        const int taps = Count[x];
        size_t y = x + 1;
        while (y < n && Count[y] == taps && Start[y] - Start[y - 1] == stride &&
               SameWeights(Weight.data() + Offset[y], Weight.data() + Offset[x], taps))
            ++y;
        const bool fits = stride > 0 && stride <= MaxStride && stride % 4 == 0 && taps <= MaxTaps && taps % 4 == 0;
        if (fits && y - x > bestLength) {
            bestFrom = x;
            bestLength = y - x;
        }
        x = y;
    }
    TStridedRun run;
    if (bestLength < static_cast<size_t>(MinRun))
        return run;
    const int32_t* w = Weight.data() + Offset[bestFrom];
    const int taps = Count[bestFrom];
    if (std::any_of(w, w + taps, [](int32_t v) { return v < INT16_MIN || v > INT16_MAX; }))
        return run;
    run.From = static_cast<int>(bestFrom);
    run.Count = static_cast<int>(bestLength);
    run.Start = Start[bestFrom];
    run.Stride = Start[bestFrom + 1] - Start[bestFrom];
    run.Taps = taps;
    run.Weight.assign(static_cast<size_t>(taps) * 4, 0);
    for (int k = 0; k < taps; ++k)
        for (int r = 0; r < 4; ++r)  // pair k/2 as 8 values: w(even), w(odd), four times
            run.Weight[static_cast<size_t>((k / 2) * 8 + r * 2 + (k % 2))] = static_cast<int16_t>(w[k]);
    return run;
}

#ifdef ORV_X86

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

using Avx2::FourPixels;

// Four outputs' channel sums, in order, saturated to 16 bits: each accumulator holds one output's
// sums of even and of odd taps, one per lane.
inline __m256i Four(__m256i a, __m256i b, __m256i c, __m256i d, int shift)
{
    const __m256i ab = _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
    const __m256i cd = _mm256_add_epi32(_mm256_permute2x128_si256(c, d, 0x20), _mm256_permute2x128_si256(c, d, 0x31));
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(Avx2::RoundShift256(ab, shift), Avx2::RoundShift256(cd, shift)),
                                    0xD8);
}

inline void Store(int16_t* out, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}

inline void Store(uint8_t* out, __m256i v)
{
    const __m256i bytes = _mm256_packus_epi16(v, v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
}

// Four outputs of the run from their groups of pixels, Group(j, t) the t-th group that output j
// reads; the first Count of them stored at Out.
template <class Out, class Groups>
inline void FourOutputs(const Groups& Group, const __m256i* weight, int taps, int shift, int count, Out* out)
{
    __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int t = 0; t < taps; ++t) {
        const __m256i w = _mm256_loadu_si256(weight + t);
        for (int j = 0; j < 4; ++j)
            acc[j] = _mm256_add_epi32(acc[j], _mm256_madd_epi16(Group(j, t), w));
    }
    const __m256i v = Four(acc[0], acc[1], acc[2], acc[3], shift);
    if (count >= 4) {
        Store(out, v);
        return;
    }
    alignas(32) Out tail[16];
    Store(tail, v);
    std::memcpy(out, tail, static_cast<size_t>(count) * 4 * sizeof(Out));
}

template <class In, class Out>
void HorzStridedAvx2(const In* in, const TStridedRun& run, Out* out, int shift)
{
    const int per = run.Stride / 4;  // groups from one output to the next
    const int taps = run.Taps / 4;   // groups that one output reads
    const auto* weight = reinterpret_cast<const __m256i*>(run.Weight.data());
    const In* first = in + static_cast<size_t>(run.Start) * 4;
    const auto step = static_cast<size_t>(run.Stride) * 4;  // values from one output's pixels to the next's
    if (taps <= 2 * per) {
        // Each group serves at most two outputs: converted as it is read, with no buffer between.
        for (int i = 0; i < run.Count; i += 4) {
            const int count = std::min(4, run.Count - i);
            const In* p[4];
            for (int j = 0; j < 4; ++j)  // the outputs past the run's end read the first one's pixels
                p[j] = first + step * static_cast<size_t>(i + (j < count ? j : 0));
            FourOutputs([&](int j, int t) { return FourPixels(p[j] + static_cast<size_t>(t) * 16); }, weight, taps,
                        shift, count, out + static_cast<size_t>(i) * 4);
        }
        _mm256_zeroupper();  // no penalty for the SSE code that runs next
        return;
    }
    alignas(32) int16_t groups[MaxGroups * 16 + 64];
    for (int c0 = 0; c0 < run.Count; c0 += Chunk) {
        const int c = std::min(Chunk, run.Count - c0);
        const int used = per * (c - 1) + taps;
        const In* from = first + step * static_cast<size_t>(c0);
        for (int g = 0; g < used; ++g) {
            // Ahead of the hardware prefetcher, which does not keep up with a row read this fast.
            _mm_prefetch(reinterpret_cast<const char*>(from + static_cast<size_t>(g) * 16) + PrefetchAhead,
                         _MM_HINT_T0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(groups) + g, FourPixels(from + static_cast<size_t>(g) * 16));
        }
        // The outputs past the end of the last block of four read zeros.
        const int padded = per * ((c + 3) / 4 * 4 - 1) + taps;
        for (int g = used; g < padded; ++g)
            _mm256_store_si256(reinterpret_cast<__m256i*>(groups) + g, _mm256_setzero_si256());
        for (int i = 0; i < c; i += 4) {
            const auto* g0 = reinterpret_cast<const __m256i*>(groups) + static_cast<ptrdiff_t>(i) * per;
            FourOutputs([&](int j, int t) { return _mm256_load_si256(g0 + j * per + t); }, weight, taps, shift, c - i,
                        out + static_cast<size_t>(c0 + i) * 4);
        }
    }
    _mm256_zeroupper();  // no penalty for the SSE code that runs next
}

}  // namespace

#pragma GCC pop_options

void HorzStrided(const uint8_t* In, const TStridedRun& Run, int16_t* Out, int Shift)
{
    HorzStridedAvx2(In, Run, Out, Shift);
}

void HorzStrided(const int16_t* In, const TStridedRun& Run, uint8_t* Out, int Shift)
{
    HorzStridedAvx2(In, Run, Out, Shift);
}

#else

void HorzStrided(const uint8_t*, const TStridedRun&, int16_t*, int) {}
void HorzStrided(const int16_t*, const TStridedRun&, uint8_t*, int) {}

#endif  // ORV_X86

}  // namespace GR32Rows
