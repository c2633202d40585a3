// Window sizes, zoom steps and status texts from the numbers alone.
#include "ChildUnit.h"

#include <gtest/gtest.h>

namespace {

// Border 1, frame 4, scroll bars 17, caption 19, menu 19, ribbon 122, status bar 19; main window
// 1024 x 768: EW 27, EH 46, BH 160, AW 997, AH 562.
const TFrameExtras Example{27, 46, 160, 997, 562};

// Each case gives the image size, the scale expected for it and the expected outer window size.
// Every expected side is the zoomed side rounded up, plus EW or EH. For example, 2000 x 500 at 1/3
// gives 666.67 x 166.67, which rounds up to 667 x 167, for a window of 694 x 213.
struct TOpenCase {
    int W, H;
    float Scale;
    int WindowW, WindowH;
};

class OpenSizeTest : public testing::TestWithParam<TOpenCase> {};

TEST_P(OpenSizeTest, MatchesTheWorkedExample)
{
    const TOpenCase c = GetParam();
    const TNewWindowSize s = NewWindowSize(c.W, c.H, Example);
    EXPECT_EQ(s.Scale, c.Scale);
    EXPECT_EQ(s.Width, c.WindowW);
    EXPECT_EQ(s.Height, c.WindowH);
}

// The expected scales are the largest 1/k that fits the image into AW x AH. For example, 3000 x
// 2000 needs k = 4, because 2000 / 3 = 667 is still taller than 562 while 2000 / 4 = 500 fits.
INSTANTIATE_TEST_SUITE_P(Example, OpenSizeTest,
                         testing::Values(TOpenCase{800, 500, 1.0f, 827, 546}, TOpenCase{2000, 500, 1.0f / 3, 694, 213},
                                         TOpenCase{997, 100, 1.0f, 1024, 146},  // too wide, yet k = 1
                                         TOpenCase{500, 600, 0.5f, 277, 346}, TOpenCase{3000, 2000, 0.25f, 777, 546},
                                         TOpenCase{1000, 1200, 1.0f / 3, 361, 447}));  // 1200 x 0.33333334 > 400

TEST(FitSizeTest, FitsTheZoomedImageOrFillsTheRoom)
{
    // At 2.0 the 800 x 500 image would need 1627 x 1046. That is more than the room, so the size
    // is capped at AW x AH.
    EXPECT_EQ(FittedWindowSize(800, 500, 2.0f, Example), (TPoint{997, 562}));
    EXPECT_EQ(FittedWindowSize(800, 500, 1.0f, Example), (TPoint{827, 546}));
    // 300 x 200 at 1/3 held as 0.33333334: 101 x 67 zoomed pixels.
    EXPECT_EQ(FittedWindowSize(300, 200, 1.0f / 3, Example), (TPoint{101 + 27, 67 + 46}));
}

TEST(ZoomStepTest, ZoomingInStopsAt3200Percent)
{
    float s = 1.0f;
    // Thirty-one whole steps take 1 through 2, 3, ... up to 32. This shows that zooming in adds
    // one whole factor each time.
    for (int i = 0; i < 31; ++i)
        s = ZoomInFactor(s);
    EXPECT_EQ(s, 32.0f);
    EXPECT_EQ(ZoomInFactor(s), 32.0f);
    EXPECT_EQ(ImageStatusText(10, 10, s), "10 x 10 pixels - 3200% zoom");
}

TEST(ZoomStepTest, ZoomingOutStopsAtOneTwentieth)
{
    float s = 1.0f;
    std::vector<float> seen;
    // Zooming out walks the reciprocals 1/2, 1/3, ... down to 1/20 = 0.05 after the nineteenth
    // step.
    for (int i = 0; i < 19; ++i) {
        s = ZoomOutFactor(s);
        seen.push_back(s);
    }
    EXPECT_EQ(seen[0], 0.5f);
    EXPECT_EQ(seen[1], 1.0f / 3);
    EXPECT_EQ(seen[17], 1.0f / 19);
    EXPECT_EQ(s, 0.05f);
    EXPECT_EQ(ZoomOutFactor(s), 0.05f);
    // 1/19 is about 5.26%, which truncates to the same 5% as the floor.
    EXPECT_EQ(ImageStatusText(1, 1, 1.0f / 19), "1 x 1 pixels - 5% zoom");
    EXPECT_EQ(ImageStatusText(1, 1, 0.05f), "1 x 1 pixels - 5% zoom");
}

TEST(ZoomStepTest, StepsStayOnExactReciprocals)
{
    // A scale below the floor is lifted to 0.05 rather than taking one more reciprocal step.
    EXPECT_EQ(ZoomOutFactor(1.0f / 25), 0.05f);  // an image opened at 1/25
    float s = 1.0f / 25;
    for (int k = 24; k >= 1; --k) {
        s = ZoomInFactor(s);
        // Each step must land exactly on the float of 1/k. Drifting by repeated arithmetic would
        // break the equality.
        EXPECT_EQ(s, static_cast<float>(1.0 / k)) << "step to 1/" << k;
    }
    EXPECT_EQ(ZoomInFactor(0.5f), 1.0f);
    EXPECT_EQ(ZoomInFactor(1.0f), 2.0f);
    EXPECT_EQ(ZoomOutFactor(1.0f), 0.5f);
    EXPECT_EQ(ZoomOutFactor(2.0f), 1.0f);
}

TEST(StatusTextTest, ShowsSizeAndTruncatedPercent)
{
    EXPECT_EQ(ImageStatusText(1024, 768, 1.0f / 3), "1024 x 768 pixels - 33% zoom");
    EXPECT_EQ(ImageStatusText(640, 480, 1.0f), "640 x 480 pixels - 100% zoom");
}

}  // namespace
