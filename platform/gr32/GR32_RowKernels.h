// The inner loops of the resamplers, one row at a time, in plain C++ and with the vector
// instructions of the processor at hand.
//
// Every kernel computes exact integer sums of products of 16-bit weights and pixel values, so all
// instruction sets give bit-identical results. The instruction set is chosen once per process: the
// best one the processor has (SSE2 is assumed on x86-64 only; 32-bit builds ask the processor),
// capped by the environment variable ORVELLA_SIMD ("plain", "sse2" or "avx2"), which lets the tests
// run every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gr32/GR32_StridedRows.h"

namespace GR32Rows {

enum class TSimdLevel { Plain, Sse2, Avx2 };

[[nodiscard]] TSimdLevel ActiveSimdLevel();
[[nodiscard]] const char* SimdLevelName(TSimdLevel Level);
// The level for a processor offering Available, capped by the text of ORVELLA_SIMD (null: no cap;
// an unknown text caps nothing).
[[nodiscard]] TSimdLevel CappedSimdLevel(TSimdLevel Available, const char* Cap);

// The kernels below are the vector forms only: callers use them when ActiveSimdLevel() is not
// Plain and keep their own plain loops for the rest.

// Weights of one axis for the vector kernels: every output pixel reads Taps contiguous source
// pixels from Start[x] (Taps a multiple of 4; the runs are shifted and padded with zero weights to
// stay within the source span). The weights are stored pairwise, each pair repeated four times
// (8 values), the layout the multiply-add instructions take.
struct TPackedTaps {
    int Taps = 0;
    std::vector<int> Start;
    // Taps * 4 values per output, but for the outputs of the run, whose weights the run holds.
    std::vector<int16_t> Weight;
    TStridedRun Run;  // level Avx2: the outputs that the strided kernel computes

    [[nodiscard]] const int16_t* WeightsOf(size_t X) const
    {
        const auto from = static_cast<size_t>(Run.From);
        const size_t at = X < from ? X : X - static_cast<size_t>(Run.Count);
        return Weight.data() + at * static_cast<size_t>(Taps) * 4;
    }
};

// Packs per-output runs (start, count, weights at Weight[Offset[x]..]) over the source span
// [Lo, Hi]; false when they do not fit 16-bit weights or the span is narrower than the padded run.
bool PackTaps(const std::vector<int>& Start, const std::vector<int>& Count, const std::vector<int>& Offset,
              const std::vector<int32_t>& Weight, int Lo, int Hi, TPackedTaps& Packed);

// Along a row of 4-channel pixels (bytes, or 16-bit values from a first pass with weights of one
// sign, so in [0, 2^14)) into N outputs of 4 channels: (sum + half) >> Shift, saturated to 16 bits
// or clamped to bytes.
void HorzBytesToShorts(const uint8_t* In, const TPackedTaps& Taps, int16_t* Out, int Shift);
void HorzShortsToBytes(const int16_t* In, const TPackedTaps& Taps, uint8_t* Out, int Shift);
// Two rows of bytes at once, sharing the loads of the weights.
void HorzRowPair(const uint8_t* In0, const uint8_t* In1, const TPackedTaps& Taps, int16_t* Out0, int16_t* Out1,
                 int Shift);

// Down the columns of Count rows (weights W, 16-bit) into N values: (sum + half) >> Shift,
// saturated to 16 bits or clamped to bytes.
void VertBytesToShorts(const uint8_t* const* Rows, const int16_t* W, int Count, size_t N, int16_t* Out, int Shift);
void VertShortsToBytes(const int16_t* const* Rows, const int16_t* W, int Count, size_t N, uint8_t* Out, int Shift);

// Level Avx2 only: down the columns of Count rows of bytes with weights W of 0..127 whose sum times
// 255 stays below 2^15: the sum S in 16 bits, then (S + half) >> Shift, or S << -Shift when Shift
// is not positive (no more than 16 bits).
void VertSmallWeights(const uint8_t* const* Rows, const int8_t* W, int Count, size_t N, int16_t* Out, int Shift);
// The same for an output whose first rows an earlier call summed into Carry (their sum S, with
// Shift 0): Out takes (Carry + the sum over Rows) rounded and shifted, and Carry the sums of the same
// Rows with the weights Next (zeros when Next is null). At whole reductions the second half of one
// output's rows is the first half of the next one's, and each row is then read once.
void VertSmallWeightsCarried(const uint8_t* const* Rows, const int8_t* W, const int8_t* Next, int Count, size_t N,
                             int16_t* Carry, int16_t* Out, int Shift);

// Column sums of Count rows of N bytes into Sums (16 bits: at most 257 rows).
void AddRows(const uint8_t* const* Rows, int Count, size_t N, uint16_t* Sums);
// Box averages along a row of 4-channel column sums: output pixel i averages columns
// [From[i], To[i]), each channel rounded as (sum + Area[i] / 2) / Area[i]; Inverse[i] is
// 1.0f / Area[i]. Areas must not exceed MaxBoxArea.
constexpr int MaxBoxArea = 32768;
void BoxAverages(const uint16_t* Sums, const int* From, const int* To, const int* Area, const float* Inverse, size_t N,
                 uint32_t* Out);

// Level Avx2 only: box averages over boxes of 2^WidthShift columns side by side from the start of
// Sums (N boxes), each of an area of 2^AreaShift (at most 256) pixels: (sum + half) >> AreaShift.
// Sums is overwritten.
void BoxAveragesUniform(uint16_t* Sums, int WidthShift, int AreaShift, size_t N, uint32_t* Out);

// Quarter turn of a W x H block of pixels into an H x W block (rows of the result H pixels long):
// clockwise (x, y) -> (H-1-y, x), else (x, y) -> (y, W-1-x).
void QuarterTurn(const uint32_t* Src, int W, int H, uint32_t* Dst, bool Clockwise);
// Dst[i] := Src[N-1-i]; Dst may be Src itself (reversed in place), else they must not overlap.
void Reverse(const uint32_t* Src, size_t N, uint32_t* Dst);

}  // namespace GR32Rows
