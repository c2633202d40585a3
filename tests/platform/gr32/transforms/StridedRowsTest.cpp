// Which outputs of a row the strided kernel takes: the longest run that steps by one stride with
// the same weights, when the stride and the number of taps suit it.
#include "gr32/GR32_RowKernels.h"
#include "gr32/GR32_StridedRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A row of outputs: Edge outputs at each end with weights of their own, and between them runs of
// outputs stepping by Stride with Taps weights each (a new table of weights from each break on).
struct TRowCase {
    const char* Name;
    int Outputs, Stride, Taps, Edge;
    std::vector<int> Breaks;  // outputs where the interior weights change
    int From, Count;          // the run expected (Count 0: none)
};

// The row of a case as per-output runs of taps.
struct TRow {
    std::vector<int> Start, Count, Offset;
    std::vector<int32_t> Weight;
};

TRow RowOf(const TRowCase& c)
{
    TRow row;
    int table = 0;
    for (int x = 0; x < c.Outputs; ++x) {
        const bool edge = x < c.Edge || x >= c.Outputs - c.Edge;
        for (int b : c.Breaks)
            table += x == b ? 1 : 0;
        row.Start.push_back(c.Stride * x);
        row.Count.push_back(c.Taps);
        row.Offset.push_back(static_cast<int>(row.Weight.size()));
        for (int k = 0; k < c.Taps; ++k)  // edge outputs: a table of their own each
            row.Weight.push_back(100 + k * 7 + (edge ? 1000 + x : 0) + table * 3);
    }
    return row;
}

class StridedRunTest : public testing::TestWithParam<TRowCase> {};

TEST_P(StridedRunTest, FindsTheLongestRunThatSuitsTheKernel)
{
    const TRowCase c = GetParam();
    const TRow row = RowOf(c);
    const std::vector<int32_t>& weight = row.Weight;
    const std::vector<int>& offset = row.Offset;
    const GR32Rows::TStridedRun run = GR32Rows::FindStridedRun(row.Start, row.Count, offset, weight);
    EXPECT_EQ(run.Count, c.Count);
    if (c.Count == 0)
        return;
    EXPECT_EQ(run.From, c.From);
    EXPECT_EQ(run.Start, c.Stride * c.From);
    EXPECT_EQ(run.Stride, c.Stride);
    EXPECT_EQ(run.Taps, c.Taps);
    ASSERT_EQ(run.Weight.size(), static_cast<size_t>(c.Taps) * 4);
    // Pairs of weights, each pair four times over.
    EXPECT_EQ(run.Weight[0], weight[static_cast<size_t>(offset[static_cast<size_t>(c.From)])]);
    EXPECT_EQ(run.Weight[1], weight[static_cast<size_t>(offset[static_cast<size_t>(c.From)]) + 1]);
    EXPECT_EQ(run.Weight[6], run.Weight[0]);
    EXPECT_EQ(run.Weight[7], run.Weight[1]);
}

INSTANTIATE_TEST_SUITE_P(Rows, StridedRunTest,
                         testing::Values(TRowCase{"quarter", 100, 4, 24, 3, {}, 3, 94},
                                         TRowCase{"eighth", 60, 8, 48, 6, {}, 6, 48},
                                         TRowCase{"no_edges", 40, 4, 8, 0, {}, 0, 40},
                                         TRowCase{"longest_of_two", 90, 4, 8, 2, {30}, 30, 58},
                                         TRowCase{"half_stride", 100, 2, 12, 3, {}, 0, 0},
                                         TRowCase{"taps_not_fours", 100, 4, 10, 3, {}, 0, 0},
                                         TRowCase{"stride_too_long", 100, 32, 64, 3, {}, 0, 0},
                                         TRowCase{"too_short", 20, 4, 8, 3, {}, 0, 0}),
                         [](const testing::TestParamInfo<TRowCase>& info) { return std::string(info.param.Name); });

// The strided kernel is an Avx2 one: the packed taps carry the run at that level only, so that
// CTest's runs at the narrower levels draw the same whole reductions without it.
TEST(StridedRunTest, PackedTapsCarryTheRunAtLevelAvx2Only)
{
    const TRow row = RowOf(TRowCase{"quarter", 100, 4, 24, 3, {}, 3, 94});
    GR32Rows::TPackedTaps packed;
    ASSERT_TRUE(GR32Rows::PackTaps(row.Start, row.Count, row.Offset, row.Weight, 0, 4 * 100 + 24, packed));
    const bool avx2 = GR32Rows::ActiveSimdLevel() == GR32Rows::TSimdLevel::Avx2;
    EXPECT_EQ(packed.Run.Count, avx2 ? 94 : 0);
}

}  // namespace
