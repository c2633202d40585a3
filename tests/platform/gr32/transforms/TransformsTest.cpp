// Quarter turns and mirrors: exact pixel mappings on small asymmetric images.
#include "gr32/GR32_Transforms.h"
#include "gr32/GR32_RowKernels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sysutils/SysUtils.h"

#include "AllocationFailure.h"
#include "ImageFixtures.h"

namespace {

// Builds a bitmap whose width comes from the first row and whose height is the number of rows, so
// callers must pass at least one row and rows of equal length; rows[y][x] becomes pixel (x, y).
TBitmap32 FromRows(const std::vector<std::vector<TColor32>>& rows)
{
    TBitmap32 b(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    return b;
}

// Reads a bitmap back into rows, so whole images can be compared with EXPECT_EQ; an empty bitmap
// yields no rows.
std::vector<std::vector<TColor32>> Rows(const TBitmap32& b)
{
    std::vector<std::vector<TColor32>> rows(static_cast<size_t>(b.Height()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            rows[static_cast<size_t>(y)].push_back(b.Pixel(x, y));
    return rows;
}

using TOp = std::function<void(TBitmap32&)>;  // turns or mirrors its argument

// Pairs each transform with the formula it must obey, so one parameterized test checks all of them
// against the same pixel-by-pixel rule.
struct TMapping {
    const char* Name;
    TOp Op;
    bool Swaps;  // width and height change places
    // Where source pixel (x, y) of a W x H image lands.
    std::function<std::pair<int, int>(int x, int y, int w, int h)> Destination;
};

// Built once and shared by the parameterized suite and the no-memory test. Example for Rotate90 on
// a 3 x 2 image: source (0, 0) lands at (h - 1 - 0, 0) = (1, 0), the top right of the 2 x 3
// result.
const std::vector<TMapping>& Mappings()
{
    static const std::vector<TMapping> table = {
        {"Rotate90",
         [](TBitmap32& b) {
             // Turns into a separate bitmap and assigns it back, so these entries use a distinct
             // source and destination; the letters test covers turning in place.
             TBitmap32 r;
             Rotate90(b, r);
             b = r;
         },
         true, [](int x, int y, int, int h) { return std::pair(h - 1 - y, x); }},
        {"Rotate180",
         [](TBitmap32& b) {
             TBitmap32 r;
             Rotate180(b, r);
             b = r;
         },
         false, [](int x, int y, int w, int h) { return std::pair(w - 1 - x, h - 1 - y); }},
        {"Rotate270",
         [](TBitmap32& b) {
             TBitmap32 r;
             Rotate270(b, r);
             b = r;
         },
         true, [](int x, int y, int w, int) { return std::pair(y, w - 1 - x); }},
        {"FlipVert", [](TBitmap32& b) { FlipVert(b); }, false,
         [](int x, int y, int, int h) { return std::pair(x, h - 1 - y); }},
        {"FlipHorz", [](TBitmap32& b) { FlipHorz(b); }, false,
         [](int x, int y, int w, int) { return std::pair(w - 1 - x, y); }},
    };
    return table;
}

class MappingTest : public ::testing::TestWithParam<TMapping> {};

// Sizes around the tile edge of the quarter turns, odd and even, a single row and column.
TEST_P(MappingTest, EveryPixelLandsWhereTheMappingSays)
{
    const TMapping& m = GetParam();
    const std::vector<std::pair<int, int>> sizes = {{1, 1},   {3, 2},   {1, 7},   {9, 1},   {8, 8},
                                                    {17, 15}, {31, 33}, {64, 65}, {70, 37}, {133, 130}};
    for (auto [w, h] : sizes) {
        // The seed comes from the size, so each size gets its own noise and a mapping cannot pass
        // by coincidence on a repeated pattern.
        const TBitmap32 src = NoiseImage(w, h, static_cast<unsigned>(w * 100 + h));
        // Op changes its argument, so it works on a copy and src stays as the reference.
        TBitmap32 dst = src;
        m.Op(dst);
        // Sizes are checked first because Destination indexes dst by the swapped dimensions.
        ASSERT_EQ(dst.Width(), m.Swaps ? h : w) << m.Name << " " << w << "x" << h;
        ASSERT_EQ(dst.Height(), m.Swaps ? w : h) << m.Name << " " << w << "x" << h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto [dx, dy] = m.Destination(x, y, w, h);
                ASSERT_EQ(dst.Pixel(dx, dy), src.Pixel(x, y))
                    << m.Name << " " << w << "x" << h << " at " << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(All, MappingTest, ::testing::ValuesIn(Mappings()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A flip runs where nothing may be allocated (it puts an image back when a later step failed), so it
// must work with every allocation failing. Widths cover the vector loop, its remainder and the middle.
TEST(TransformsTest, MirrorsWorkWithNoMemoryLeft)
{
    // Records the active SIMD level with the result, so a failure can be tied to the kernel that
    // ran.
    RecordProperty("simd", GR32Rows::SimdLevelName(GR32Rows::ActiveSimdLevel()));
    for (const TMapping& m : Mappings()) {
        // Only the mirrors are held to this; the rotations in the table construct a new bitmap.
        if (m.Name != std::string("FlipHorz") && m.Name != std::string("FlipVert"))
            continue;
        for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 2}, {7, 3}, {8, 2}, {9, 3}, {16, 2}, {133, 5}}) {
            const TBitmap32 src = NoiseImage(w, h, static_cast<unsigned>(w + h));
            TBitmap32 dst = src;
            bool threw = false;
            {
                // The scope ends before the pixel checks, so only the flip runs under it and the
                // assertion messages are built outside it.
                alloc_failure::Scope fail(1, alloc_failure::Mode::FromThenOn);
                try {
                    m.Op(dst);
                } catch (...) {
                    threw = true;
                }
            }
            ASSERT_FALSE(threw) << m.Name << " " << w << "x" << h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto [dx, dy] = m.Destination(x, y, w, h);
                    ASSERT_EQ(dst.Pixel(dx, dy), src.Pixel(x, y))
                        << m.Name << " " << w << "x" << h << " at " << x << "," << y;
                }
        }
    }
}

// The 3 x 2 image with rows (a b c) and (d e f).
TEST(TransformsTest, ThreeByTwoLettersGiveTheExpectedRows)
{
    // Each letter has its own alpha and low byte, so any misplaced pixel gives a different value.
    enum : TColor32 { a = 0xA1000001, b = 0xB2000002, c = 0xC3000003, d = 0xD4000004, e = 0xE5000005, f = 0xF6000006 };
    const TBitmap32 src = FromRows({{a, b, c}, {d, e, f}});
    struct {
        const char* Name;
        TOp Op;
        std::vector<std::vector<TColor32>> Expected;
    } cases[] = {
        {"right", [](TBitmap32& x) { Rotate90(x, x); }, {{d, a}, {e, b}, {f, c}}},
        {"left", [](TBitmap32& x) { Rotate270(x, x); }, {{c, f}, {b, e}, {a, d}}},
        {"180", [](TBitmap32& x) { Rotate180(x, x); }, {{f, e, d}, {c, b, a}}},
        {"upside down", [](TBitmap32& x) { FlipVert(x); }, {{d, e, f}, {a, b, c}}},
        {"left to right", [](TBitmap32& x) { FlipHorz(x); }, {{c, b, a}, {f, e, d}}},
    };
    for (const auto& tc : cases) {
        TBitmap32 img = src;  // in place: the source is the destination
        tc.Op(img);
        EXPECT_EQ(Rows(img), tc.Expected) << tc.Name;
    }
}

TEST(TransformsTest, CompositionsReturnTheImage)
{
    const TBitmap32 src = NoiseImage(45, 38, 7);
    TBitmap32 img = src;
    // 45 x 38 is not square, so each turn also swaps width and height, and four turns in place
    // must restore both.
    for (int i = 0; i < 4; ++i)
        RotateBy(img, img, 90);
    EXPECT_EQ(Rows(img), Rows(src)) << "four quarter turns";
    RotateBy(img, img, 90);
    RotateBy(img, img, 270);
    EXPECT_EQ(Rows(img), Rows(src)) << "right then left";
    // img equals src here, so flipping it both ways must match a half turn of src.
    FlipHorz(img);
    FlipVert(img);
    TBitmap32 half;
    Rotate180(src, half);
    EXPECT_EQ(Rows(img), Rows(half)) << "both flips are a half turn";
    TBitmap32 minus;
    // A negative angle is accepted: -90 must give the same result as Rotate270.
    RotateBy(src, minus, -90);
    TBitmap32 left;
    Rotate270(src, left);
    EXPECT_EQ(Rows(minus), Rows(left)) << "-90 turns left";
}

TEST(TransformsTest, OtherAnglesAreRefusedAndLeaveTheTarget)
{
    const TBitmap32 src = NoiseImage(4, 3, 1);
    TBitmap32 dst = NoiseImage(2, 2, 2);
    const TBitmap32 before = dst;
    // 45 is not a multiple of 90, so RotateBy throws ERangeError and dst keeps its earlier 2 x 2
    // content.
    EXPECT_THROW(RotateBy(src, dst, 45), ERangeError);
    EXPECT_EQ(Rows(dst), Rows(before));
    // Zero degrees copies the source, replacing the 2 x 2 target with the 4 x 3 image.
    RotateBy(src, dst, 0);
    EXPECT_EQ(Rows(dst), Rows(src));
}

TEST(TransformsTest, EmptyBitmapsStayEmpty)
{
    TBitmap32 empty;
    TBitmap32 out(3, 3);
    // out starts as 3 x 3 but comes back empty, so the rotation sizes the target from the source.
    Rotate90(empty, out);
    EXPECT_TRUE(out.Empty());
    FlipHorz(empty);
    FlipVert(empty);
    Rotate180(empty, empty);
    EXPECT_TRUE(empty.Empty());
}

TEST(TransformsTest, ByteMapsTurnLikeBitmaps)
{
    TByteMap m(3, 2);
    for (int i = 0; i < 6; ++i)
        m.Bits()[i] = static_cast<uint8_t>('a' + i);  // rows "abc", "def"
    // Reads the map row-major, one byte per pixel, as a string.
    auto text = [](const TByteMap& x) { return std::string(x.Bits(), x.Bits() + x.Width() * x.Height()); };
    TByteMap r;
    // Rows "abc" and "def" turned right give rows "da", "eb" and "fc", hence width 2 and "daebfc".
    Rotate90(m, r);
    EXPECT_EQ(r.Width(), 2);
    EXPECT_EQ(text(r), "daebfc");
    Rotate270(m, r);
    EXPECT_EQ(text(r), "cfbead");
    Rotate180(m, r);
    EXPECT_EQ(text(r), "fedcba");
    // The flips work in place on m and accumulate: after both, m equals the half turn "fedcba".
    FlipHorz(m);
    EXPECT_EQ(text(m), "cbafed");
    FlipVert(m);
    EXPECT_EQ(text(m), "fedcba");
}

}  // namespace
