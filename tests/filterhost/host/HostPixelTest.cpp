// Delivery of image areas, write-back, masks, display pixels and the paint pump.
#include "HostFixture.h"
#include "ImageFixtures.h"
#include "vcl/Forms.h"

using namespace psapi;

namespace {
constexpr int16_t S = filterSelectorStart, C = filterSelectorContinue;

// Arguments follow psapi::Rect order, top, left, bottom, right, unlike ::Rect, which takes left,
// top, right, bottom.
psapi::Rect PS(int top, int left, int bottom, int right)
{
    return {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

struct Delivered {
    std::vector<uint8_t> Bytes;  // the delivered area, row by row (only its own width)
    // Address of the delivered area, kept to compare where two deliveries start.
    void* Data = nullptr;
    int32_t ColumnBytes = 0, RowBytes = 0, PlaneBytes = 0;
};

// Requests an input area through the advance-state callback and copies out what was delivered.
Delivered RequestInput(FilterRecord& rec, psapi::Rect area, int lo, int hi, Fixed rate, int width, int height)
{
    rec.inRect = area;
    rec.inLoPlane = int16_t(lo);
    rec.inHiPlane = int16_t(hi);
    rec.inputRate = rate;
    // width and height are what the caller expects delivered and only bound the copy below.
    EXPECT_EQ(rec.advanceState(), noErr);
    Delivered d;
    d.Data = rec.inData;
    d.ColumnBytes = rec.inColumnBytes;
    d.RowBytes = rec.inRowBytes;
    d.PlaneBytes = rec.inPlaneBytes;
    // Only width * inColumnBytes bytes of each row are copied, so padding in inRowBytes is left
    // out.
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(rec.inData) + y * rec.inRowBytes;
        d.Bytes.insert(d.Bytes.end(), row, row + width * rec.inColumnBytes);
    }
    // Cleared so that a later advance does not deliver this area again.
    rec.inRect = {};
    return d;
}
}  // namespace

TEST_F(HostTest, InputAreaInterleavesRequestedPlanes)
{
    MakeImage(4, 2);
    LoadScripted();
    Delivered rgb, green;
    ASSERT_TRUE(RunAtStart([&](FilterRecord& rec) {
        // All three planes give 3 bytes per column and 12 per row of 4; plane 1 alone gives 1 byte
        // per column.
        rgb = RequestInput(rec, PS(0, 0, 2, 4), 0, 2, 0, 4, 2);
        green = RequestInput(rec, PS(0, 0, 2, 4), 1, 1, 0, 4, 2);
    }));
    EXPECT_EQ(rgb.ColumnBytes, 3);
    EXPECT_EQ(rgb.RowBytes, 12);
    // A plane step of 1 means the planes are interleaved within each column.
    EXPECT_EQ(rgb.PlaneBytes, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int p = 0; p < 3; ++p)
                ASSERT_EQ(rgb.Bytes[(y * 4 + x) * 3 + p], PlaneByte(PatternPixel(x, y), p));
    EXPECT_EQ(green.ColumnBytes, 1);
    EXPECT_EQ(green.RowBytes, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(green.Bytes[y * 4 + x], GreenComponent(PatternPixel(x, y)));
}

TEST_F(HostTest, RequestsAreClippedAtEveryEdge)
{
    MakeImage(4, 2);
    LoadScripted();
    std::vector<Delivered> got;
    ASSERT_TRUE(RunAtStart([&](FilterRecord& rec) {
        // A 10 x 10 request is clipped to the 4 x 2 image: 4 columns * 3 planes = 12 row bytes.
        got.push_back(RequestInput(rec, PS(0, 0, 10, 10), 0, 2, 0, 4, 2));  // right and bottom
        // Other plane ranges, so that the held area is not reused.
        got.push_back(RequestInput(rec, PS(-5, -3, 1, 2), 0, 1, 0, 2, 1));  // top and left
        got.push_back(RequestInput(rec, PS(5, 5, 9, 9), 2, 2, 0, 0, 0));    // entirely outside
    }));
    EXPECT_EQ(got[0].RowBytes, 12);
    EXPECT_EQ(got[0].Bytes[0], RedComponent(PatternPixel(0, 0)));
    // Rows -5 to 1 and columns -3 to 2 clip to row 0 and columns 0 to 1: 2 columns * 2 planes = 4
    // row bytes, and byte 2 is the red of column 1.
    EXPECT_EQ(got[1].RowBytes, 4);
    EXPECT_EQ(got[1].Bytes[2], RedComponent(PatternPixel(1, 0)));
    // A request wholly outside the image delivers zero row bytes.
    EXPECT_EQ(got[2].RowBytes, 0);
}

TEST_F(HostTest, HeldInputBufferServesInnerRequestWithoutCopy)
{
    MakeImage(100, 100);
    LoadScripted();
    Delivered whole, inner;
    ASSERT_TRUE(RunAtStart([&](FilterRecord& rec) {
        whole = RequestInput(rec, PS(0, 0, 100, 100), 0, 2, 0, 100, 100);
        inner = RequestInput(rec, PS(10, 10, 20, 20), 0, 2, 0, 10, 10);
    }));
    // The inner area points into the held whole area: 10 rows * 100 columns + 10 columns, times 3
    // bytes, is 3030; its row step stays the held 300.
    EXPECT_EQ(static_cast<uint8_t*>(inner.Data) - static_cast<uint8_t*>(whole.Data), (10 * 100 + 10) * 3);
    EXPECT_EQ(inner.RowBytes, 300);
    EXPECT_EQ(inner.Bytes[0], RedComponent(PatternPixel(10, 10)));
}

TEST_F(HostTest, SamplingRateTakesEveryStepthPixelAndStaysInsideImage)
{
    MakeImage(8, 8);
    LoadScripted();
    Delivered two, half, beyond;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            // Rates are 16.16 fixed point: 0x20000 is 2, so the 4 x 4 area samples source pixels
            // 0, 2, 4, 6 in each direction; 0x8000 is one half.
            two = RequestInput(rec, PS(0, 0, 4, 4), 0, 2, 0x20000, 4, 4);
            half = RequestInput(rec, PS(0, 0, 2, 2), 0, 2, 0x8000, 2, 2);
            // At rate 3 the positions are 0, 3 and 6, so 3 columns * 3 planes = 9 row bytes, and
            // sample (2, 2) is source (6, 6).
            beyond = RequestInput(rec, PS(0, 0, 8, 8), 0, 2, 0x30000, 3, 3);  // 8 / 3 -> 3 positions
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(two.Bytes[(y * 4 + x) * 3 + 2], BlueComponent(PatternPixel(2 * x, 2 * y)));
    EXPECT_EQ(half.Bytes[3], RedComponent(PatternPixel(1, 0)));
    EXPECT_EQ(beyond.RowBytes, 9);
    EXPECT_EQ(beyond.Bytes[(2 * 3 + 2) * 3], RedComponent(PatternPixel(6, 6)));
}

TEST_F(HostTest, RepeatedOutputRequestWritesBackFirstAndReusesHeldArea)
{
    MakeImage(4, 4);
    LoadScripted();
    void* first = nullptr;
    uint8_t again = 0;
    int writeBacks = 0;
    // Write-backs notify the image's subscribers only with DisplayOutput on.
    Host->DisplayOutput = true;
    const int id = Image.SubscribeAreaChanged([&](const TRect&) { ++writeBacks; });
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            rec.outRect = PS(0, 0, 4, 4);
            rec.outLoPlane = 0;
            rec.outHiPlane = 2;
            rec.advanceState();
            first = rec.outData;
            static_cast<uint8_t*>(rec.outData)[0] = 7;  // red of (0, 0)
            // Asking for the same output area again first writes back what is held, one
            // notification, and then hands over the same buffer with the 7 still in it.
            rec.advanceState();                         // same area again
            EXPECT_EQ(writeBacks, 1);
            EXPECT_EQ(rec.outData, first);
            again = static_cast<uint8_t*>(rec.outData)[0];
            rec.outRect = {};
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    Image.UnsubscribeAreaChanged(id);
    EXPECT_EQ(again, 7);  // the held output area keeps what the plug-in wrote
    // The second write-back comes when the run ends.
    EXPECT_EQ(writeBacks, 2);
    EXPECT_EQ(RedComponent(Image.Pixel(0, 0)), 7);
}

TEST_F(HostTest, WriteBackSignalsChangesOnlyWithDisplayOutput)
{
    LoadScripted();
    std::vector<TRect> changed;
    const int id = Image.SubscribeAreaChanged([&](const TRect& r) { changed.push_back(r); });
    Handler = BandInverter(4);
    ASSERT_TRUE(Run());
    EXPECT_TRUE(changed.empty());
    Host->DisplayOutput = true;
    // With DisplayOutput on, each 4-row band of the 16 x 8 image is reported as it is written
    // back.
    Handler = BandInverter(4);
    ASSERT_TRUE(Run());
    Image.UnsubscribeAreaChanged(id);
    EXPECT_EQ(changed, (std::vector<TRect>{::Rect(0, 0, 16, 4), ::Rect(0, 4, 16, 8)}));
}

TEST_F(HostTest, OutputLeftOfImageIsWrittenFromFirstColumnAndKeepsAlpha)
{
    MakeImage(4, 2);
    LoadScripted();
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            // Columns -2 to 2 clip to 0 and 1: 2 columns * 3 planes = 6 row bytes.
            rec.outRect = PS(0, -2, 2, 2);
            rec.outLoPlane = 0;
            rec.outHiPlane = 2;
        } else if (sel == C) {
            EXPECT_EQ(rec.outRowBytes, 6);  // clipped to columns 0 and 1
            auto* out = static_cast<uint8_t*>(rec.outData);
            for (int y = 0; y < 2; ++y)
                for (int i = 0; i < 6; ++i)
                    out[y * rec.outRowBytes + i] = uint8_t(200 + i);
            rec.outRect = {};
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    for (int y = 0; y < 2; ++y) {
        // Bytes 200 to 205 become red, green, blue of columns 0 and 1; alpha keeps the pattern's,
        // and column 2 is untouched.
        EXPECT_EQ(Image.Pixel(0, y), (PatternPixel(0, y) & 0xFF000000u) | Color32(200, 201, 202, 0));
        EXPECT_EQ(Image.Pixel(1, y), (PatternPixel(1, y) & 0xFF000000u) | Color32(203, 204, 205, 0));
        EXPECT_EQ(Image.Pixel(2, y), PatternPixel(2, y));
    }
}

TEST_F(HostTest, WriteBackReadsOnlyTheDeliveredAreaWhenImagesGrowDuringRun)
{
    MakeImage(2, 2);
    LoadScripted();
    // A handler that enlarges both images while the plug-in holds a clipped 2 x 2 output area.
    Host->OnProgress = [&](TPSFilterHost*, int32_t done, int32_t) {
        // The images grow while the plug-in holds its clipped 2 x 2 output area of 6 row bytes.
        if (done == 7) {
            Image.SetSize(4, 4);
            Host->SourceBitmap->SetSize(4, 4);
        }
    };
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            rec.outRect = PS(0, 0, 4, 4);
            rec.outLoPlane = 0;
            rec.outHiPlane = 2;
        } else if (sel == C) {
            EXPECT_EQ(rec.outRowBytes, 6);
            // 12 bytes: 2 rows of 6.
            std::memset(rec.outData, 0xAA, 12);
            rec.progressProc(7, 10);
            rec.outRect = {};
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    // Only the delivered 2 x 2 corner is written, as 0xAA in each colour byte with alpha 0; every
    // other pixel of the grown image is 0.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(Image.Pixel(x, y), x < 2 && y < 2 ? 0x00AAAAAAu : 0u) << x << "," << y;
}

TEST_F(HostTest, SinglePlaneOutputChangesOnlyThatByte)
{
    MakeImage(3, 1);
    LoadScripted();
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            rec.outRect = PS(0, 0, 1, 3);
            // Plane 2 alone is blue, the lowest byte of a pixel, at 1 byte per column.
            rec.outLoPlane = rec.outHiPlane = 2;
        } else if (sel == C) {
            EXPECT_EQ(rec.outColumnBytes, 1);
            std::memset(rec.outData, 0x55, 3);
            rec.outRect = {};
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Image.Pixel(x, 0), (PatternPixel(x, 0) & 0xFFFFFF00u) | 0x55u);
}

struct MaskCase {
    const char* Name;
    // The value 8 makes the filtered pixels stay even where the mask is 0.
    uint8_t Flags1;  // filter case 2 flags of the plug-in record
    uint8_t Value;   // mask value everywhere
    bool Filtered;   // the filtered pixel stays (else the pre-run pixel returns)
};

class HostMaskTest : public HostTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(HostMaskTest, WriteBackBlendsWithMask)
{
    const MaskCase& c = GetParam();
    MakeImage(4, 4);
    LoadScripted();
    // The record is changed after loading; the expectations rely on the host reading it during the
    // run.
    Info->FilterCaseInfo[1].flags1 = c.Flags1;
    TByteMap mask(4, 4);
    mask.Clear(c.Value);
    Host->Mask = &mask;
    Handler = BandInverter(4);
    ASSERT_TRUE(Run());
    // The host sets haveMask to 1 when it has a mask of its own.
    EXPECT_EQ(Host->GetFilterRecord().haveMask, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const TColor32 inverted = (PatternPixel(x, y) & 0xFF000000u) | (~PatternPixel(x, y) & 0xFFFFFFu);
            // Filtered keeps the inverted pixel; mask 0 returns the pre-run pixel; any other value
            // blends inverted over pre-run with the mask as weight, 128 giving about half of each.
            const TColor32 expected = c.Filtered     ? inverted
                                      : c.Value == 0 ? PatternPixel(x, y)
                                                     : CombineReg(inverted, PatternPixel(x, y), c.Value);
            ASSERT_EQ(Image.Pixel(x, y), expected);
        }
}

INSTANTIATE_TEST_SUITE_P(Masks, HostMaskTest,
                         ::testing::Values(MaskCase{"Selected", 0, 255, true}, MaskCase{"NotSelected", 0, 0, false},
                                           MaskCase{"Half", 0, 128, false},
                                           MaskCase{"WritesOutsideSelection", 8, 0, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HostTest, MaskAreaIsDeliveredWithSampling)
{
    MakeImage(4, 4);
    LoadScripted();
    TByteMap mask(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            mask.SetValue(x, y, uint8_t(y * 4 + x));
    Host->Mask = &mask;
    std::vector<uint8_t> got;
    int32_t rowBytes = 0;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            rec.maskRect = PS(0, 0, 2, 2);
            // Rate 2 samples (0, 0), (2, 0), (0, 2), (2, 2), values 0, 2, 8, 10, one byte each, 2
            // per row.
            rec.maskRate = 0x20000;
            rec.advanceState();
            rowBytes = rec.maskRowBytes;
            got.assign(static_cast<uint8_t*>(rec.maskData), static_cast<uint8_t*>(rec.maskData) + 4);
            rec.maskRect = {};
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(rowBytes, 2);
    EXPECT_EQ(got, (std::vector<uint8_t>{0, 2, 8, 10}));
}

// haveMask is a field the plug-in can write: without a mask of the host's, no mask area is delivered.
TEST_F(HostTest, NoMaskIsDeliveredWhenOnlyThePluginSetsHaveMask)
{
    MakeImage(4, 4);
    LoadScripted();
    // Starts non-null so that the null check fails if the start selector never ran.
    void* delivered = reinterpret_cast<void*>(1);
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            rec.haveMask = 1;
            rec.maskRect = PS(0, 0, 2, 2);
            EXPECT_EQ(rec.advanceState(), noErr);
            delivered = rec.maskData;
            rec.maskRect = {};
        }
        return 0;
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(delivered, nullptr);
}

TEST_F(HostTest, OversizedAreaEndsRunWithOverflowAfterPluginReturns)
{
    MakeImage(300, 300);
    LoadScripted();
    OSErr answer = 0;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            rec.inRect = PS(0, 0, 300, 300);
            rec.inLoPlane = 0;
            // 300 * 300 * 30001 bytes is 2,700,090,000, beyond the largest 32-bit signed int,
            // 2,147,483,647.
            rec.inHiPlane = 30000;  // 300 x 300 x 30001 bytes
            answer = rec.advanceState();
            rec.inRect = {};
        }
        return 0;
    };
    // The plug-in only gets an error code; the exception is raised once it has returned from the
    // selector.
    EXPECT_THROW(Run(), EIntOverflow);
    EXPECT_NE(answer, noErr);
}

TEST_F(HostTest, ImageSizeLimitIs32767)
{
    LoadScripted();
    // 32767 fits a 16-bit coordinate and 32768 does not, in either direction.
    for (auto [w, h, fits] : {std::tuple{32767, 2, true}, {2, 32767, true}, {32768, 1, false}, {1, 32768, false}}) {
        MakeImage(w, h);
        // Cleared so that the empty check below sees only this size's run.
        Selectors.clear();
        if (fits) {
            EXPECT_TRUE(Run()) << w << "x" << h;
            EXPECT_EQ(Host->GetFilterRecord().imageSize.h, w);
        } else {
            EXPECT_THROW(Run(), ERangeError) << w << "x" << h;
            // The size is refused before any selector reaches the plug-in.
            EXPECT_TRUE(Selectors.empty());
        }
    }
}

// An event handler may grow the images during a run; areas are then still delivered in 16-bit
// rectangles, so an image past 32,767 pixels ends the run instead of being delivered narrowed.
TEST_F(HostTest, ImageGrownPast32767DuringRunEndsWithRangeError)
{
    enum Area { Input, Output, MaskArea };
    // Each kind of area is tried on its own: input, output, or mask, the host having a mask only
    // for the last.
    for (const Area area : {Input, Output, MaskArea}) {
        MakeImage(4, 2);
        LoadScripted();
        TByteMap mask(4, 2);
        Host->Mask = area == MaskArea ? &mask : nullptr;
        Host->OnAdvanceState = [&](TPSFilterHost*) {
            Image.SetSize(32768, 2);
            Host->SourceBitmap->SetSize(32768, 2);
        };
        int continues = 0;
        Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
            if (sel == S) {
                psapi::Rect& request = area == Input ? rec.inRect : area == Output ? rec.outRect : rec.maskRect;
                request = PS(0, 0, 2, 4);
                // Both plane ranges are set so that whichever area is requested has planes 0 to 2.
                rec.inHiPlane = rec.outHiPlane = 2;
            } else if (sel == C) {
                ++continues;
                rec.inRect = rec.outRect = rec.maskRect = {};
            }
            return 0;
        };
        EXPECT_THROW(Run(), ERangeError) << area;
        // The run ends during the advance that follows the start selector, so no continue is
        // reached.
        EXPECT_EQ(continues, 0) << area;
        Host->OnAdvanceState = nullptr;
        Host->Mask = nullptr;
        // The fixture is rebuilt by hand between kinds, unloading the plug-in and giving the next
        // kind a fresh host and 16 x 8 image.
        TearDown();
        SetUp();
    }
}

TEST_F(HostTest, DisplayPixelsDrawsMapArea)
{
    LoadScripted();
    const TDibSurface target(8, 8);
    // A 4 x 4 map with separate planes, bounds starting at (10, 20).
    uint8_t planes[3][16];
    for (int i = 0; i < 16; ++i) {
        planes[0][i] = uint8_t(i);
        planes[1][i] = uint8_t(100 + i);
        planes[2][i] = uint8_t(200 + i);
    }
    // Starts non-zero, so noErr below shows displayPixels set it.
    OSErr answer = 1;
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t*) -> int16_t {
        if (sel == S) {
            PSPixelMap map{};
            map.version = 1;
            // Bounds and the source rectangle are top, left, bottom, right; the three planes lie
            // 16 bytes apart, 4 bytes per row.
            map.bounds = {10, 20, 14, 24};
            map.imageMode = plugInModeRGBColor;
            map.rowBytes = 4;
            map.colBytes = 1;
            map.planeBytes = 16;
            map.baseAddr = planes;
            const VRect src{11, 21, 13, 30};  // reaches beyond the map on the right
            // Drawn at row 2, column 3, so map pixel (row 1, col 1), index 5, lands at x 3, y 2; x
            // 5, y 3 is map (row 2, col 3), index 11; x 6 would be map column 4, past the bounds.
            answer = rec.displayPixels(&map, &src, 2, 3, target.Dc());
        }
        return 0;
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(answer, noErr);
    // Map pixel (row 1, col 1) lands at (3, 2).
    EXPECT_EQ(target.Pixel(3, 2) & 0xFFFFFFu, Color32(5, 105, 205) & 0xFFFFFFu);
    EXPECT_EQ(target.Pixel(5, 3) & 0xFFFFFFu, Color32(11, 111, 211) & 0xFFFFFFu);
    EXPECT_EQ(target.Pixel(6, 2) & 0xFFFFFFu, 0u);  // beyond the map: not drawn
}

TEST(PaintPump, QuitMessageIsPostedAgain)
{
    // A quit posted before the pump is still in the queue after it, with its exit code 42.
    PostQuitMessage(42);
    ProcessPaintMessages();
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(42));
}

namespace {
// Counted globally because the window procedure has no per-window state; reset after the window's
// first paint.
int PaintCount = 0;

LRESULT CALLBACK CountingWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        ++PaintCount;
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the area, so one invalidation produces one paint.
        BeginPaint(wnd, &ps);
        EndPaint(wnd, &ps);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}
}  // namespace

TEST_F(HostTest, DisplayOutputRepaintsViewsDuringRun)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &CountingWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HostTestView";
    RegisterClassA(&wc);
    HWND view = CreateWindowExA(0, "HostTestView", "view", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(view, nullptr);
    ShowWindow(view, SW_SHOWNOACTIVATE);
    ProcessPaintMessages();  // the first paint of the new window
    PaintCount = 0;
    // Each change reported by the image invalidates the whole view, so a paint is pending.
    const int id = Image.SubscribeAreaChanged([&](const TRect&) { InvalidateRect(view, nullptr, FALSE); });
    Host->DisplayOutput = true;
    LoadScripted();
    auto inverter = BandInverter(4);
    std::vector<int> paintsAtContinue;
    // The paint count at each continue shows whether the previous band's repaint has already
    // happened.
    Handler = [&](int16_t sel, FilterRecord& rec, intptr_t* data) -> int16_t {
        if (sel == C)
            paintsAtContinue.push_back(PaintCount);
        return inverter(sel, rec, data);
    };
    ASSERT_TRUE(Run());
    Image.UnsubscribeAreaChanged(id);
    DestroyWindow(view);
    // The first band is written back when the second is requested; its repaint happens before that continue.
    EXPECT_EQ(paintsAtContinue, (std::vector<int>{0, 1}));
    // Two bands of 4 rows cover the 16 x 8 image, giving two write-backs and two paints; the
    // second write-back and paint come after the last continue.
    EXPECT_EQ(PaintCount, 2);
}
