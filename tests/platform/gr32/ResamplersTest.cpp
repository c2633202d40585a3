/*
 * Checks that the nearest, linear and draft resamplers stretch a one-row grey image to known
 * levels, write only where both the target and the clip allow, clone as their own class, and that
 * a bitmap keeps the resampler it is given. Row builds a source whose four channels all carry each
 * level. Stretch draws that source onto a fresh one-row bitmap. Levels reads the result back and
 * flags any pixel whose channels disagree. The three shared resampler instances feed both the
 * parameter table and the plain tests.
 */
#include "gr32/GR32_Resamplers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A one-row bitmap of grey levels (alpha follows the level too, so all four channels are checked).
TBitmap32 Row(const std::vector<int>& levels)
{
    TBitmap32 b(static_cast<int>(levels.size()), 1);
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto v = static_cast<uint8_t>(levels[i]);
        b.SetPixel(static_cast<int>(i), 0, Color32(v, v, v, v));
    }
    return b;
}

std::vector<int> Levels(const TBitmap32& b)
{
    std::vector<int> out;
    for (int x = 0; x < b.Width(); ++x) {
        const TColor32 c = b.Pixel(x, 0);
        // EXPECT rather than ASSERT lets the scan finish, so a channel mismatch still yields the
        // whole level list for comparison.
        EXPECT_TRUE(RedComponent(c) == BlueComponent(c) && GreenComponent(c) == BlueComponent(c) &&
                    AlphaComponent(c) == BlueComponent(c))
            << "channels differ at " << x;
        out.push_back(BlueComponent(c));
    }
    return out;
}

std::vector<int> Stretch(const TCustomResampler& r, const std::vector<int>& levels, int width)
{
    const TBitmap32 src = Row(levels);
    TBitmap32 dst(width, 1);
    // Target and clip are both the whole bitmap, so every output pixel is drawn and none keeps its
    // initial value.
    r.Resample(dst, dst.BoundsRect(), dst.BoundsRect(), src, src.BoundsRect());
    return Levels(dst);
}

struct TStretchCase {
    const char* Name;
    std::shared_ptr<TCustomResampler> Resampler;
    std::vector<int> Source;
    int Width;
    std::vector<int> Expected;
};

class StretchTest : public testing::TestWithParam<TStretchCase> {};

TEST_P(StretchTest, GivesTheExpectedLevels)
{
    EXPECT_EQ(Stretch(*GetParam().Resampler, GetParam().Source, GetParam().Width), GetParam().Expected);
}

// Held as shared_ptr because each TStretchCase stores its resampler that way; the plain tests
// below reuse the same instances.
const auto Nearest = std::make_shared<TNearestResampler>();
const auto Linear = std::make_shared<TLinearResampler>();
const auto Draft = std::make_shared<TDraftResampler>();

// Draft boxes are plain means: {0,100,200,50} at half gives (0+100)/2=50 and (200+50)/2=125;
// {3,6,9,30,60,90} at a third gives (3+6+9)/3=6 and (30+60+90)/3=60. When enlarging, draft must
// match the linear result.
INSTANTIATE_TEST_SUITE_P(
    Resamplers, StretchTest,
    testing::Values(TStretchCase{"nearest_same_size", Nearest, {1, 2, 3}, 3, {1, 2, 3}},
                    TStretchCase{"linear_same_size", Linear, {1, 200, 3}, 3, {1, 200, 3}},
                    TStretchCase{"draft_same_size", Draft, {1, 200, 3}, 3, {1, 200, 3}},
                    TStretchCase{"nearest_double", Nearest, {10, 20}, 4, {10, 10, 20, 20}},
                    TStretchCase{"nearest_half_takes_centres", Nearest, {10, 20, 30, 40}, 2, {20, 40}},
                    TStretchCase{"nearest_third", Nearest, {1, 2, 3, 4, 5, 6}, 2, {2, 5}},
                    // Pixel centres of 4 outputs fall at -0.25, 0.25, 0.75, 1.25 source pixels.
                    TStretchCase{"linear_double", Linear, {0, 100}, 4, {0, 25, 75, 100}},
                    TStretchCase{"linear_constant_any_scale", Linear, {77, 77, 77, 77, 77, 77, 77}, 3, {77, 77, 77}},
                    TStretchCase{"linear_half_averages", Linear, {0, 100, 200, 100}, 2, {63, 138}},
                    TStretchCase{"draft_half_boxes", Draft, {0, 100, 200, 50}, 2, {50, 125}},
                    TStretchCase{"draft_third_boxes", Draft, {3, 6, 9, 30, 60, 90}, 2, {6, 60}},
                    TStretchCase{"draft_enlarges_like_linear", Draft, {0, 100}, 4, {0, 25, 75, 100}}),
    [](const testing::TestParamInfo<TStretchCase>& info) { return std::string(info.param.Name); });

TEST(ResamplerTest, WritesOnlyInsideTheClipAndTheTarget)
{
    const TBitmap32 src = Row({10, 20, 30, 40});
    for (const TCustomResampler* r :
         {static_cast<TCustomResampler*>(Nearest.get()), static_cast<TCustomResampler*>(Linear.get()),
          static_cast<TCustomResampler*>(Draft.get())}) {
        TBitmap32 dst(6, 3);
        // A sentinel whose channels all differ; no grey output can equal it, so untouched pixels
        // are detectable.
        dst.Clear(0xDEADBEEF);
        // The image drawn 3x larger, starting off the left edge; only column 2 of row 1 may change.
        r->Resample(dst, Rect(-3, 0, 9, 3), Rect(2, 1, 3, 2), src, src.BoundsRect());
        // The target (-3,0,9,3) is 12 wide, three times the 4-pixel source, while the clip covers
        // the single pixel (2,1).
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                if (x != 2 || y != 1) {
                    EXPECT_EQ(dst.Pixel(x, y), 0xDEADBEEFu) << r->ClassName() << " at " << x << "," << y;
                }
        // The one clipped pixel must really be drawn, not merely left alone.
        EXPECT_NE(dst.Pixel(2, 1), 0xDEADBEEFu) << r->ClassName();
    }
}

TEST(ResamplerTest, ClipOutsideTheTargetDrawsNothing)
{
    const TBitmap32 src = Row({10, 20});
    TBitmap32 dst(2, 2);
    dst.Clear(5);
    // This clip lies wholly beyond the 2x2 bitmap, and the next one is wholly at negative
    // coordinates; neither may touch the fill of 5.
    Linear->Resample(dst, Rect(0, 0, 8, 8), Rect(4, 4, 8, 8), src, src.BoundsRect());
    Nearest->Resample(dst, Rect(0, 0, 8, 8), Rect(-5, -5, -1, -1), src, src.BoundsRect());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dst.Pixel(x, y), 5u);
}

TEST(ResamplerTest, ClonesKeepTheirClass)
{
    for (const TCustomResampler* r :
         {static_cast<TCustomResampler*>(Nearest.get()), static_cast<TCustomResampler*>(Linear.get()),
          static_cast<TCustomResampler*>(Draft.get())})
        EXPECT_STREQ(r->Clone()->ClassName(), r->ClassName());
    EXPECT_STREQ(Draft->ClassName(), "TDraftResampler");
    // Draft derives from the linear resampler yet reports its own class name.
    EXPECT_NE(dynamic_cast<const TLinearResampler*>(Draft.get()), nullptr);
}

TEST(ResamplerTest, BitmapOwnsItsResampler)
{
    TBitmap32 b(4, 4);
    // Each SetResampler call passes ownership in, and the later call replaces the earlier
    // resampler.
    b.SetResampler(std::make_unique<TDraftResampler>());
    EXPECT_STREQ(b.Resampler()->ClassName(), "TDraftResampler");
    b.SetResampler(std::make_unique<TNearestResampler>());
    EXPECT_STREQ(b.Resampler()->ClassName(), "TNearestResampler");
}

}  // namespace
