// Image size products formed without wrapping, checked against the largest block of a 32-bit and
// of a 64-bit address space alike, whichever build runs the test.
#include "sysutils/CheckedSize.h"
#include "sysutils/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

constexpr uint64_t Block32 = 0x7FFFFFFFu;            // PTRDIFF_MAX of the 32-bit program
constexpr uint64_t Block64 = 0x7FFFFFFFFFFFFFFFull;  // PTRDIFF_MAX of the 64-bit program
constexpr uint64_t Max = UINT64_MAX;

struct TAreaCase {
    const char* Name;
    uint64_t Width, Height, Unit, Limit;
    bool Fits;
    uint64_t Points;
};

class CheckedAreaTest : public ::testing::TestWithParam<TAreaCase> {};

TEST_P(CheckedAreaTest, FitsExactlyWhenTheByteCountIsWithinTheLimit)
{
    const TAreaCase& c = GetParam();
    uint64_t points = 12345;
    EXPECT_EQ(CheckedArea(c.Width, c.Height, c.Unit, c.Limit, points), c.Fits);
    EXPECT_EQ(points, c.Fits ? c.Points : 12345u) << "an unfit area leaves the result alone";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CheckedAreaTest,
    ::testing::Values(TAreaCase{"Small", 640, 480, 4, Block32, true, 307200},
                      TAreaCase{"Empty", 0, 70000, 4, Block32, true, 0},
                      // 65536 x 65536 x 4 = 2^34: wraps to 0 in 32 bits.
                      TAreaCase{"WrapsToZero32", 65536, 65536, 4, Block32, false, 0},
                      TAreaCase{"WrapsToZeroHeld64", 65536, 65536, 4, Block64, true, 4294967296ull},
                      // 32768 x 32769 x 4 = 2^32 + 2^17: wraps to a 128 KB block in 32 bits.
                      TAreaCase{"WrapsToSmallBlock32", 32768, 32769, 4, Block32, false, 0},
                      // The pixel count alone wraps: 65537 x 65537 = 2^32 + 2^17 + 1.
                      TAreaCase{"PointCountWraps32", 65537, 65537, 1, Block32, false, 0},
                      // The largest 32-bit block exactly, and one byte more.
                      TAreaCase{"ExactlyTheLimit", 1, 0x7FFFFFFFu, 1, Block32, true, 0x7FFFFFFFu},
                      TAreaCase{"OneByteOver", 2, 0x40000000u, 1, Block32, false, 0},
                      TAreaCase{"FourBytesAPointOver", 0x4000, 0x8000, 4, Block32, false, 0},
                      // Products past 64 bits are refused, not wrapped.
                      TAreaCase{"Beyond64Bits", 0x100000000ull, 0x100000000ull, 4, Max, false, 0},
                      TAreaCase{"UnitPushesPast64Bits", 0x80000000ull, 0x80000000ull, 4, Max, false, 0},
                      TAreaCase{"LargestSidesHeld64", 0x7FFFFFFFu, 0x7FFFFFFFu, 1, Block64, true,
                                0x3FFFFFFF00000001ull}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckedMultiply, RefusesWhatWouldWrap)
{
    uint64_t product = 0;
    EXPECT_TRUE(CheckedMultiply(0xFFFFFFFFu, 0xFFFFFFFFu, Max, product));
    EXPECT_EQ(product, 0xFFFFFFFE00000001ull);
    EXPECT_FALSE(CheckedMultiply(0x100000000ull, 0x100000000ull, Max, product));
    EXPECT_TRUE(CheckedMultiply(0, Max, 0, product));
    EXPECT_EQ(product, 0u);
}

// The build's own check: a negative side is a range error; an image too large for this build's
// address space (the largest sides, 4 bytes a point) is out of memory, in both builds.
TEST(CheckedArea, RaisesTheBuildsErrors)
{
    EXPECT_EQ(CheckedArea(300, 200, 4), 60000u);
    EXPECT_EQ(CheckedArea(0, INT_MAX, 4), 0u);
    EXPECT_THROW((void)CheckedArea(-1, 10, 4), ERangeError);
    EXPECT_THROW((void)CheckedArea(10, -1, 1), ERangeError);
    EXPECT_THROW((void)CheckedArea(INT_MAX, INT_MAX, 4), EOutOfMemory);
    EXPECT_THROW((void)CheckedArea(INT_MAX, 2, static_cast<size_t>(PTRDIFF_MAX / INT_MAX)), EOutOfMemory);
}

}  // namespace
