// Reductions by a whole factor: along a row, the outputs away from the edges all read the same
// weights at a fixed stride. Their sums then come from a row converted once into the form the
// multiply-adds take, each group of four pixels shared by every output that reads it (converted as
// it is read where it serves no more than two), with the weights held for the whole run instead of
// loaded per output.
#pragma once

#include <cstdint>
#include <vector>

namespace GR32Rows {

// The outputs [From, From + Count) of a row: output From + i reads Taps pixels from pixel
// Start + Stride * i with the same weights. Count is 0 when the row has no such run.
struct TStridedRun {
    int From = 0;
    int Count = 0;
    int Start = 0;
    int Stride = 0;  // a multiple of 4
    int Taps = 0;    // a multiple of 4
    // The weights in the vector kernels' form (pairs, each repeated four times): Taps * 4 values.
    std::vector<int16_t> Weight;
};

// The longest run of outputs with Count[x] taps from Start[x], weights at Weight[Offset[x]..],
// that step by one stride with the same weights; empty when it would not pay or not fit the kernel.
[[nodiscard]] TStridedRun FindStridedRun(const std::vector<int>& Start, const std::vector<int>& Count,
                                         const std::vector<int>& Offset, const std::vector<int32_t>& Weight);

// Level Avx2 only: the run's outputs from a row of 4-channel pixels (the first output at Out),
// (sum + half) >> Shift saturated as the other horizontal kernels do.
void HorzStrided(const uint8_t* In, const TStridedRun& Run, int16_t* Out, int Shift);
void HorzStrided(const int16_t* In, const TStridedRun& Run, uint8_t* Out, int Shift);

}  // namespace GR32Rows
