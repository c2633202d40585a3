// The bitmap stand-in: layout, copies, notification, blending.
#include <gtest/gtest.h>

#include "AllocationFailure.h"
#include "ImageFixtures.h"
#include "gr32/GR32.h"
#include "sysutils/SysUtils.h"

#include <climits>
#include <utility>

TEST(GR32, PixelLayoutIsBlueGreenRedAlphaFromLowestByte)
{
    TBitmap32 b(3, 2);
    b.SetPixel(2, 1, Color32(0x11, 0x22, 0x33, 0x44));
    // Pixel (2, 1) of a 3 x 2 bitmap is index 1 * 3 + 2 = 5, byte offset 20; Color32 takes red,
    // green, blue, alpha, so the bytes from lowest up read 0x33, 0x22, 0x11, 0x44.
    const auto* bytes = reinterpret_cast<const uint8_t*>(b.Bits()) + (1 * 3 + 2) * 4;
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    // Rows follow each other with no padding: row 1 starts exactly 3 pixels, one width, after the
    // first.
    EXPECT_EQ(b.ScanLine(1), b.Bits() + 3);
    EXPECT_EQ(b.BoundsRect(), Rect(0, 0, 3, 2));
}

TEST(GR32, CopiesTakePixelsNotSubscribers)
{
    TBitmap32 a(2, 2);
    a.Clear(0xFF102030u);
    int notified = 0;
    a.SubscribeAreaChanged([&](const TRect&) { ++notified; });
    // Copy construction and assignment take the pixels of a but not its subscriber, so Changed on
    // b and c reaches no one and the count stays 0.
    TBitmap32 b(a);
    TBitmap32 c;
    c = a;
    b.Changed();
    c.Changed();
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(c.Pixel(1, 1), 0xFF102030u);
    TRect seen;
    a.SubscribeAreaChanged([&](const TRect& r) { seen = r; });
    // Changed with an area hands that same area to every subscriber of a: the counter goes to 1
    // and the second handler records the rectangle.
    a.Changed(Rect(1, 0, 2, 1));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(seen, Rect(1, 0, 2, 1));
}

TEST(GR32, UnsubscribedViewIsNotTold)
{
    TBitmap32 a(1, 1);
    int notified = 0;
    // The id returned by SubscribeAreaChanged is the key for unsubscribing.
    const int id = a.SubscribeAreaChanged([&](const TRect&) { ++notified; });
    a.Changed();
    a.UnsubscribeAreaChanged(id);
    a.Changed();
    EXPECT_EQ(notified, 1);
}

// Telling the views about a change allocates nothing, so that it cannot fail once the change is
// recorded; a handler may unsubscribe itself meanwhile.
TEST(GR32, ChangedAllocatesNothing)
{
    TBitmap32 a(2, 2);
    int first = 0, second = 0, id = 0;
    id = a.SubscribeAreaChanged([&](const TRect&) {
        ++first;
        a.UnsubscribeAreaChanged(id);
    });
    a.SubscribeAreaChanged([&](const TRect&) { ++second; });
    {
        // Any allocation inside this scope would fail, from the first on; fired() staying false
        // afterwards shows that neither call tried to allocate.
        alloc_failure::Scope fail(1, alloc_failure::Mode::FromThenOn);
        EXPECT_NO_THROW(a.Changed());
        EXPECT_NO_THROW(a.Changed(Rect(0, 0, 1, 1)));
    }
    EXPECT_FALSE(alloc_failure::fired());
    // The first handler removes itself during the first Changed, so it counts 1, while the handler
    // after it is still reached both times and counts 2.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(GR32, CombineIsExactAtBothEnds)
{
    // For every pair, weight 255 gives the foreground exactly and weight 0 the background exactly,
    // with no rounding off by one.
    for (TColor32 f : {0x00000000u, 0xFFFFFFFFu, 0x80FF0012u})
        for (TColor32 b : {0x12345678u, 0xFF00FF00u}) {
            EXPECT_EQ(CombineReg(f, b, 255), f);
            EXPECT_EQ(CombineReg(f, b, 0), b);
        }
    // White over zero at weight 128 gives 0x80 in each of the four channels, alpha included.
    EXPECT_EQ(CombineReg(0xFFFFFFFFu, 0, 128), 0x80808080u);
}

TEST(GR32, ByteMapLayout)
{
    TByteMap m(3, 2);
    m.SetValue(2, 1, 9);
    // One byte per value, rows of width bytes: (2, 1) is index 1 * 3 + 2 = 5, and row 1 starts at
    // offset 3.
    EXPECT_EQ(m.Bits()[5], 9);
    EXPECT_EQ(m.Value(2, 1), 9);
    EXPECT_EQ(m.ValPtr(0, 1), m.Bits() + 3);
}

// Sizes whose byte count no block of either build can hold (it wraps in 32 bits) are refused
// before anything is allocated; the bitmap keeps its size and pixels.
TEST(GR32, SizesThatCannotBeHeldRaiseOutOfMemoryAndKeepThePicture)
{
    TBitmap32 b(2, 1);
    b.SetPixel(1, 0, 0xFF445566u);
    TByteMap m(2, 1);
    m.SetValue(1, 0, 7);
    // For the second pair, 2^30 * 2^30 * 4 bytes is 2^62, whose low 32 bits are all zero.
    for (const auto& [w, h] : {std::pair{INT_MAX, INT_MAX}, std::pair{0x40000000, 0x40000000}}) {
        EXPECT_THROW(b.SetSize(w, h), EOutOfMemory);
        EXPECT_THROW(m.SetSize(w, h), EOutOfMemory);
    }
    // A negative size is a range error, not out of memory, and it also leaves the bitmap as it
    // was.
    EXPECT_THROW(b.SetSize(-1, 1), ERangeError);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Pixel(1, 0), 0xFF445566u);
    EXPECT_EQ(m.Width(), 2);
    EXPECT_EQ(m.Value(1, 0), 7);
}

TEST(GR32, SwapPixelsExchangesSizeAndPixelsOnly)
{
    TBitmap32 a(2, 1);
    a.Clear(0x11111111u);
    TBitmap32 b(1, 3);
    b.Clear(0x22222222u);
    int notified = 0;
    a.SubscribeAreaChanged([&](const TRect&) { ++notified; });
    // Sizes and pixels change places, so a becomes 1 x 3 of 0x22222222 and b 2 x 1 of 0x11111111.
    a.SwapPixels(b);
    EXPECT_EQ(a.Width(), 1);
    EXPECT_EQ(a.Height(), 3);
    EXPECT_EQ(a.Pixel(0, 2), 0x22222222u);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Pixel(1, 0), 0x11111111u);
    a.Changed();
    b.Changed();
    EXPECT_EQ(notified, 1) << "the subscriber stays with its bitmap";
}

TEST(GR32, DrawToDeviceContextOneToOneAndStretched)
{
    TBitmap32 b(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            b.SetPixel(x, y, Color32(uint8_t(x * 10), uint8_t(y * 10), 0));
    const TDibSurface target(8, 8);
    // Drawn one to one with its corner at (1, 1), so target (1, 2) shows source (0, 1): red 0,
    // green 10; the mask drops alpha.
    b.DrawTo(target.Dc(), 1, 1);
    EXPECT_EQ(target.Pixel(1, 2) & 0xFFFFFF, Color32(0, 10, 0) & 0xFFFFFF);  // source (0, 1)
    // The middle 2 x 2 of the source is stretched over target (0, 0)-(4, 4), each source pixel
    // covering 2 x 2: target (0, 0) shows source (1, 1) and target (0, 2) shows source (1, 2).
    b.DrawTo(target.Dc(), Rect(0, 0, 4, 4), Rect(1, 1, 3, 3));               // 2x of the middle
    EXPECT_EQ(target.Pixel(0, 0) & 0xFFFFFF, Color32(10, 10, 0) & 0xFFFFFF);
    EXPECT_EQ(target.Pixel(0, 2) & 0xFFFFFF, Color32(10, 20, 0) & 0xFFFFFF);
}
