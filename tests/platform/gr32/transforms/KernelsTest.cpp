// The Lanczos kernel and the kernel resampler: flat areas, sizes, edges, clipping, accuracy.
#include "gr32/GR32_Kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImageFixtures.h"
#include "KernelReference.h"

namespace {

// The whole of Src drawn onto a new w x h bitmap through a Lanczos kernel resampler.
TBitmap32 Lanczos(const TBitmap32& src, int w, int h)
{
    TKernelResampler r(std::make_unique<TLanczosKernel>());
    TBitmap32 dst(w, h);
    r.Resample(dst, dst.BoundsRect(), dst.BoundsRect(), src, src.BoundsRect());
    return dst;
}

TEST(LanczosKernelTest, WindowedSincOfRadiusThree)
{
    const TLanczosKernel k;
    EXPECT_FLOAT_EQ(k.GetWidth(), 3.0f);
    EXPECT_FLOAT_EQ(k.Filter(0.0f), 1.0f);
    for (float x : {1.0f, 2.0f, -1.0f, -2.0f})
        EXPECT_NEAR(k.Filter(x), 0.0f, 1e-6) << x;
    for (float x : {3.0f, 3.5f, -4.0f, 1e9f})
        EXPECT_EQ(k.Filter(x), 0.0f) << x;
    EXPECT_FLOAT_EQ(k.Filter(0.7f), k.Filter(-0.7f));
    EXPECT_LT(k.Filter(1.5f), 0.0f);  // the first negative lobe
    // sinc(0.5) * sinc(1/6)
    constexpr double Pi = 3.14159265358979323846;
    EXPECT_NEAR(k.Filter(0.5f), (2 / Pi) * (std::sin(Pi / 6) / (Pi / 6)), 1e-6);
    TLanczosKernel wide(100.0f);
    EXPECT_FLOAT_EQ(wide.GetWidth(), 16.0f);
}

struct TSizeCase {
    int SrcW, SrcH, DstW, DstH;
};

class FlatTest : public ::testing::TestWithParam<TSizeCase> {};

// Flat areas stay exactly flat in every channel, whatever the scale; every pixel is written.
TEST_P(FlatTest, ConstantStaysConstant)
{
    const TSizeCase c = GetParam();
    for (TColor32 colour : {Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), Color32(0x12, 0xC0, 0xFF, 0x80)}) {
        TBitmap32 src(c.SrcW, c.SrcH);
        src.Clear(colour);
        const TBitmap32 dst = Lanczos(src, c.DstW, c.DstH);
        ASSERT_EQ(dst.Width(), c.DstW);
        ASSERT_EQ(dst.Height(), c.DstH);
        for (int i = 0; i < c.DstW * c.DstH; ++i)
            ASSERT_EQ(dst.Bits()[i], colour) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlatTest,
                         ::testing::Values(TSizeCase{17, 11, 8, 5}, TSizeCase{17, 11, 34, 22}, TSizeCase{17, 11, 1, 1},
                                           TSizeCase{17, 11, 100, 3}, TSizeCase{1, 1, 7, 5}, TSizeCase{5, 40, 40, 5},
                                           TSizeCase{400, 3, 3, 400}, TSizeCase{17, 11, 17, 11}));

// Across the edges the picture goes on with its edge pixels: no dark or bright border appears.
TEST(KernelResamplerTest, EdgesRepeatTheEdgePixels)
{
    TBitmap32 src(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            src.SetPixel(x, y, x < 4 ? Color32(0, 0, 0) : Color32(255, 255, 255));
    const TBitmap32 up = Lanczos(src, 24, 24);
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(up.Pixel(0, y), Color32(0, 0, 0)) << y;
        EXPECT_EQ(up.Pixel(23, y), Color32(255, 255, 255)) << y;
    }
    const TBitmap32 down = Lanczos(src, 4, 4);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(down.Pixel(0, y), Color32(0, 0, 0)) << y;
        EXPECT_EQ(down.Pixel(3, y), Color32(255, 255, 255)) << y;
    }
}

// Within one level of a plain floating-point Lanczos, up and down and along one axis only.
TEST(KernelResamplerTest, MatchesThePlainFloatingPointStretch)
{
    const TBitmap32 src = NoiseImage(53, 41, 3);
    for (auto [w, h] : std::vector<std::pair<int, int>>{{26, 20}, {106, 82}, {17, 90}, {53, 13}, {200, 41}}) {
        const TBitmap32 ours = Lanczos(src, w, h);
        TBitmap32 ref(w, h);
        KernelReference::Stretch(src, ref);
        int worst = 0;
        for (int i = 0; i < w * h; ++i)
            for (int ch = 0; ch < 32; ch += 8)
                worst = std::max(worst,
                                 std::abs(int((ours.Bits()[i] >> ch) & 0xFF) - int((ref.Bits()[i] >> ch) & 0xFF)));
        EXPECT_LE(worst, 1) << w << "x" << h;
    }
}

// A view redraws parts: any clip gives exactly those pixels of the whole drawing, and nothing else.
TEST(KernelResamplerTest, ClipDrawsExactlyThePartOfTheWhole)
{
    const TBitmap32 src = NoiseImage(30, 20, 9);
    const TBitmap32 whole = Lanczos(src, 75, 50);
    TKernelResampler r(std::make_unique<TLanczosKernel>());
    for (TRect clip : {Rect(10, 5, 40, 30), Rect(0, 0, 1, 50), Rect(74, 49, 200, 200), Rect(-5, 20, 3, 21)}) {
        TBitmap32 part(75, 50);
        part.Clear(0x5A5A5A5A);
        r.Resample(part, part.BoundsRect(), clip, src, src.BoundsRect());
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 75; ++x) {
                const bool inside = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
                ASSERT_EQ(part.Pixel(x, y), inside ? whole.Pixel(x, y) : 0x5A5A5A5Au) << x << "," << y;
            }
    }
}

// A source rectangle is drawn as if it were the whole image: its own edges repeat, nothing
// outside it is read.
TEST(KernelResamplerTest, SourceRectangleActsAsAWholeImage)
{
    const TBitmap32 src = NoiseImage(40, 30, 11);
    const TRect part = Rect(7, 5, 29, 21);
    TBitmap32 cropped(part.Width(), part.Height());
    for (int y = 0; y < cropped.Height(); ++y)
        for (int x = 0; x < cropped.Width(); ++x)
            cropped.SetPixel(x, y, src.Pixel(x + part.Left, y + part.Top));
    TKernelResampler r(std::make_unique<TLanczosKernel>());
    for (auto [w, h] : std::vector<std::pair<int, int>>{{11, 8}, {50, 37}}) {
        TBitmap32 fromPart(w, h);
        r.Resample(fromPart, fromPart.BoundsRect(), fromPart.BoundsRect(), src, part);
        const TBitmap32 fromCrop = Lanczos(cropped, w, h);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(fromPart.Bits()[i], fromCrop.Bits()[i]) << w << "x" << h << " pixel " << i;
    }
}

// Alpha is filtered like the colours: where alpha equals red before, it equals red after.
TEST(KernelResamplerTest, AlphaIsFilteredLikeTheColours)
{
    TBitmap32 src = NoiseImage(21, 13, 5);
    for (int i = 0; i < 21 * 13; ++i) {
        const TColor32 p = src.Bits()[i];
        src.Bits()[i] = Color32(RedComponent(p), GreenComponent(p), BlueComponent(p), RedComponent(p));
    }
    for (auto [w, h] : std::vector<std::pair<int, int>>{{9, 6}, {50, 31}}) {
        const TBitmap32 dst = Lanczos(src, w, h);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(AlphaComponent(dst.Bits()[i]), RedComponent(dst.Bits()[i])) << i;
    }
}

TEST(KernelResamplerTest, ClonesKeepTheirKernel)
{
    TKernelResampler r;
    EXPECT_STREQ(r.Kernel().ClassName(), "TBoxKernel");
    r.SetKernel(std::make_unique<TLanczosKernel>(4.0f));
    const auto copy = r.Clone();
    const auto* k = dynamic_cast<const TKernelResampler&>(*copy).Kernel().ClassName();
    EXPECT_STREQ(k, "TLanczosKernel");
    EXPECT_FLOAT_EQ(dynamic_cast<const TKernelResampler&>(*copy).Kernel().GetWidth(), 4.0f);
    EXPECT_STREQ(copy->ClassName(), "TKernelResampler");
    r.SetKernel(nullptr);
    EXPECT_STREQ(r.Kernel().ClassName(), "TBoxKernel");
}

TEST(KernelResamplerTest, ByteMapsShareTheFilter)
{
    TByteMap src(9, 7);
    src.Clear(77);
    TByteMap dst(20, 3);
    TKernelResampler r(std::make_unique<TLanczosKernel>());
    r.Resample(dst, Rect(0, 0, 20, 3), Rect(0, 0, 20, 3), src, Rect(0, 0, 9, 7));
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(dst.Bits()[i], 77) << i;
}

}  // namespace
