// The exact pixels that the resamplers draw, pinned by checksums: a zoomed-out view (bilinear,
// draft and Lanczos at 1/2, 1/4 and 1/8, the image whole and scrolled) and Lanczos resizes. Faster
// code paths must draw the very same pixels as the straightforward ones did.
#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Resamplers.h"
#include "gr32/GR32_RowKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Noise on the left, smooth ramps with a hard edge on the right, alpha varying everywhere: it
// brings out rounding, negative lobes that clamp, and the edges.
TBitmap32 TestImage(int W = 203, int H = 157)
{
    TBitmap32 b(W, H);
    uint32_t seed = 12345;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = seed ^ (seed >> 16);
            if (x < W / 2) {
                b.SetPixel(x, y, noise);
            } else {
                const auto ramp = static_cast<uint8_t>(x * 255 / W);
                const uint8_t edge = y < H / 3 ? 0 : 255;
                b.SetPixel(x, y, Color32(ramp, edge, static_cast<uint8_t>(y), static_cast<uint8_t>(noise)));
            }
        }
    return b;
}

uint64_t Checksum(const TBitmap32& b)
{
    uint64_t h = 14695981039346656037ull;  // FNV-1a over the pixel bytes, lowest byte first
    for (int i = 0; i < b.Width() * b.Height(); ++i)
        for (int s = 0; s < 32; s += 8) {
            h ^= (b.Bits()[i] >> s) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

struct TViewCase {
    const char* Name;
    int Reduction;  // the view shows the image at 1 / Reduction
    bool Scrolled;  // the image reaches beyond the view's top left corner
    uint64_t Linear, Draft, Lanczos;
    // Sizes that the reduction divides exactly give every output row and column the same weights
    // and boxes of one size, which the row kernels treat apart.
    int ImageWidth = 203, ImageHeight = 157;
};

class ZoomedOutViewTest : public testing::TestWithParam<TViewCase> {};

// Columns: bilinear, draft, Lanczos.
// Draws like the view: a 40 x 30 window, the zoomed image's rectangle rounded as the view rounds it.
TEST_P(ZoomedOutViewTest, DrawsTheSamePixels)
{
    const TViewCase c = GetParam();
    const TBitmap32 image = TestImage(c.ImageWidth, c.ImageHeight);
    const int w = static_cast<int>(std::lround(image.Width() / static_cast<double>(c.Reduction)));
    const int h = static_cast<int>(std::lround(image.Height() / static_cast<double>(c.Reduction)));
    const TRect dst = c.Scrolled ? Rect(-7, -5, w - 7, h - 5) : Rect(3, 2, w + 3, h + 2);
    const TLinearResampler linear;
    const TDraftResampler draft;
    const TKernelResampler lanczos(std::make_unique<TLanczosKernel>());
    auto draw = [&](const TCustomResampler& r) {
        TBitmap32 view(40, 30);
        view.Clear(0xFF808080);
        r.Resample(view, dst, view.BoundsRect(), image, image.BoundsRect());
        return Checksum(view);
    };
    EXPECT_EQ(draw(linear), c.Linear) << std::hex << draw(linear);
    EXPECT_EQ(draw(draft), c.Draft) << std::hex << draw(draft);
    EXPECT_EQ(draw(lanczos), c.Lanczos) << std::hex << draw(lanczos);
}

INSTANTIATE_TEST_SUITE_P(
    Checksums, ZoomedOutViewTest,
    testing::Values(
        TViewCase{"half_whole", 2, false, 0xCA7CA74ED91A5AD6ull, 0xBEF24890C19FCDD7ull, 0x029A1A667E42543Bull},
        TViewCase{"half_scrolled", 2, true, 0xC82E91F78821AA45ull, 0x7F4ADDFB3CB816C5ull, 0xB77F3AEA00B8180Cull},
        TViewCase{"quarter_whole", 4, false, 0x161D0E7CB8C2898Bull, 0x1F425BA398044D14ull, 0xB1E19BF95E93D573ull},
        TViewCase{"quarter_scrolled", 4, true, 0x4AFBA12846BE4893ull, 0x9DC9F5BB4DE9FB8Bull, 0x18CD3F4B9710BA9Dull},
        TViewCase{"eighth_whole", 8, false, 0xD3D3B530FE32040Cull, 0x3560FFC6FF152ED3ull, 0xEB2D73C86AB27055ull},
        TViewCase{"eighth_scrolled", 8, true, 0xC0C221171FE2C4FCull, 0x9CBDA549EE7380D5ull, 0xB04A76111743C8BBull},
        TViewCase{"exact_half_whole", 2, false, 0xE689B9DF9FA2985Eull, 0xEC22DD575F20AE0Full, 0x48012AF00DA9A7F7ull,
                  320, 200},
        TViewCase{"exact_half_scrolled", 2, true, 0x67D1A7F20E52ACF3ull, 0x6CFF9571F40CD0F3ull, 0x1BBEEF4FD27576F3ull,
                  320, 200},
        TViewCase{"exact_quarter_whole", 4, false, 0x5BA608358B1A82C3ull, 0x1BAB5AD5C82137ADull, 0xFBBCB7BEAC4C7B46ull,
                  320, 200},
        TViewCase{"exact_quarter_scrolled", 4, true, 0x9977C14C48F46080ull, 0xE606C8344E612921ull,
                  0x0457415935870F0Bull, 320, 200},
        TViewCase{"exact_eighth_whole", 8, false, 0x8D05637B4017D01Full, 0x4A5D3A0BA7FBFA05ull, 0xF404DFD6D6E3A3BEull,
                  320, 200},
        TViewCase{"exact_eighth_scrolled", 8, true, 0x0BC1221D1D9048E5ull, 0xF1FF438FBFCAA2B2ull, 0xC747E5F81479D5B2ull,
                  320, 200}),
    [](const testing::TestParamInfo<TViewCase>& info) { return std::string(info.param.Name); });

struct TResizeCase {
    const char* Name;
    int Width, Height;
    uint64_t Sum;
};

class LanczosResizeTest : public testing::TestWithParam<TResizeCase> {};

TEST_P(LanczosResizeTest, GivesTheSamePixels)
{
    const TResizeCase c = GetParam();
    const TBitmap32 image = TestImage();
    const TKernelResampler lanczos(std::make_unique<TLanczosKernel>());
    TBitmap32 out(c.Width, c.Height);
    lanczos.Resample(out, out.BoundsRect(), out.BoundsRect(), image, image.BoundsRect());
    EXPECT_EQ(Checksum(out), c.Sum) << std::hex << Checksum(out);
}

INSTANTIATE_TEST_SUITE_P(Checksums, LanczosResizeTest,
                         testing::Values(TResizeCase{"half", 102, 79, 0x0889D50B975C63EAull},
                                         TResizeCase{"double", 406, 314, 0x4247F3D8943BD015ull},
                                         TResizeCase{"wider_lower", 517, 23, 0xA62B2C150C6B99FDull},
                                         TResizeCase{"one_third", 68, 52, 0x2DBB4944DA631518ull},
                                         TResizeCase{"odd_up", 211, 160, 0x8380A1D39F19D164ull}),
                         [](const testing::TestParamInfo<TResizeCase>& info) { return std::string(info.param.Name); });

// Whole reductions of wide images: the outputs away from the edges share their weights, and runs
// of them longer than a row kernel's chunk, with a few left over, draw the same pixels as the rest.
struct TWideCase {
    const char* Name;
    bool Lanczos;  // else bilinear
    int Width, Reduction;
    uint64_t Sum;
};

class WideReductionTest : public testing::TestWithParam<TWideCase> {};

TEST_P(WideReductionTest, DrawsTheSamePixels)
{
    const TWideCase c = GetParam();
    const TBitmap32 image = TestImage(c.Width, 6 * c.Reduction + 3);
    TBitmap32 out(c.Width / c.Reduction, image.Height() / c.Reduction);
    const TLinearResampler linear;
    const TKernelResampler lanczos(std::make_unique<TLanczosKernel>());
    const TCustomResampler& resampler = c.Lanczos ? static_cast<const TCustomResampler&>(lanczos) : linear;
    resampler.Resample(out, out.BoundsRect(), out.BoundsRect(), image, image.BoundsRect());
    EXPECT_EQ(Checksum(out), c.Sum) << std::hex << Checksum(out);
}

INSTANTIATE_TEST_SUITE_P(Checksums, WideReductionTest,
                         testing::Values(TWideCase{"bilinear_quarter", false, 1204, 4, 0x05F9A2C0C5AFD975ull},
                                         TWideCase{"bilinear_eighth", false, 2104, 8, 0x980423BF1724829Dull},
                                         TWideCase{"lanczos_quarter", true, 1204, 4, 0xFF6AE6AEA02EC97Cull},
                                         TWideCase{"lanczos_eighth", true, 2104, 8, 0x0B2B9088B3429924ull}),
                         [](const testing::TestParamInfo<TWideCase>& info) { return std::string(info.param.Name); });

// CTest runs these tests once per instruction set through ORVELLA_SIMD; make sure the cap holds.
TEST(SimdLevelTest, TheEnvironmentCapsTheInstructionSet)
{
    using GR32Rows::TSimdLevel;
    EXPECT_EQ(GR32Rows::CappedSimdLevel(TSimdLevel::Avx2, "plain"), TSimdLevel::Plain);
    EXPECT_EQ(GR32Rows::CappedSimdLevel(TSimdLevel::Avx2, "sse2"), TSimdLevel::Sse2);
    EXPECT_EQ(GR32Rows::CappedSimdLevel(TSimdLevel::Sse2, "avx2"), TSimdLevel::Sse2);
    EXPECT_EQ(GR32Rows::CappedSimdLevel(TSimdLevel::Avx2, nullptr), TSimdLevel::Avx2);
    EXPECT_EQ(GR32Rows::CappedSimdLevel(TSimdLevel::Avx2, "fast"), TSimdLevel::Avx2);
    const char* cap = std::getenv("ORVELLA_SIMD");
    if (cap != nullptr && std::strcmp(cap, "plain") == 0) {
        EXPECT_EQ(GR32Rows::ActiveSimdLevel(), TSimdLevel::Plain);
    }
    if (cap != nullptr && std::strcmp(cap, "sse2") == 0) {
        EXPECT_LE(GR32Rows::ActiveSimdLevel(), TSimdLevel::Sse2);
    }
    std::printf("instruction set: %s\n", GR32Rows::SimdLevelName(GR32Rows::ActiveSimdLevel()));
}

}  // namespace
