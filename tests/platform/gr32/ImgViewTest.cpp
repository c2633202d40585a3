/*
 * Exercises TImgView32 inside a real top-level window. Each test image encodes every pixel's
 * coordinates in its red and green channels, so one painted pixel shows which source pixel it came
 * from. The tests cover the viewport and its scroll bars, centring, scroll limits, scaling through
 * the bitmap's resampler, partial invalidation, mouse, key and wheel dispatch, cursors, the size
 * grip, and paints whose drawing fails. Pixels are read through PaintTo or from the window's
 * device context.
 */
#include "gr32/GR32_Image.h"
#include "gr32/GR32_Resamplers.h"
#include "win32/WinHandles.h"
#include "win32/WindowProc.h"

#include <gtest/gtest.h>

#include "AllocationFailure.h"

#include <stdexcept>
#include <vector>

namespace {

// A plain top-level window to hold the view; it records the wheel messages that reach it.
struct THost {
    HWND Wnd = nullptr;
    // Static, so that HostProc, a plain window procedure, can count into it. A test that reads it
    // resets it first.
    static inline int WheelMessages = 0;

    THost(int clientW, int clientH)
    {
        // The window class is registered once per process. Later hosts reuse it.
        static const ATOM atom = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = HostProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "ImgViewTestHost";
            return RegisterClassA(&wc);
        }();
        (void)atom;
        Wnd = CreateWindowExA(0, "ImgViewTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, clientW + 50,
                              clientH + 80, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~THost() { DestroyWindow(Wnd); }

    static LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == WM_MOUSEWHEEL)
            ++WheelMessages;
        return DefWindowProcA(w, m, wp, lp);
    }
};

// Each pixel tells where it comes from: red = x, green = y.
TBitmap32 Coordinates(int w, int h)
{
    // The casts wrap coordinates above 255. The pixels the tests read stay below 256, so each
    // value is the coordinate itself.
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Color32(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0));
    return b;
}

class ImgViewTest : public testing::Test {
protected:
    static constexpr int ViewW = 220;
    static constexpr int ViewH = 170;

    void SetUp() override
    {
        // The view takes 220×170 of the host's client area. The viewport is measured once, before
        // any image is loaded.
        View.CreateHandle(Host.Wnd, Bounds(0, 0, ViewW, ViewH));
        ASSERT_NE(View.Handle(), nullptr);
        Viewport = View.GetViewportRect();
    }

    void Load(int w, int h)
    {
        View.Bitmap().Assign(Coordinates(w, h));
        // Changed lets the view recompute its layout and scroll range for the new image. Without
        // it the size checks would see the old image.
        View.Bitmap().Changed();
    }

    TColor32 Shown(int x, int y)
    {
        TBitmap32 out;
        View.PaintTo(out, Bounds(x, y, 1, 1));
        // The alpha bits are forced to full, so only the colour channels decide the comparison.
        return out.Pixel(0, 0) | 0xFF000000u;
    }

    THost Host{300, 300};
    TImgView32 View;
    TRect Viewport;
};

TEST_F(ImgViewTest, ScrollBarsAreAlwaysThereAndLeaveTheViewport)
{
    // The viewport is the view less one scroll bar's width and height.
    EXPECT_EQ(Viewport.Width(), ViewW - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(Viewport.Height(), ViewH - GetSystemMetrics(SM_CYHSCROLL));
    Load(10, 10);
    EXPECT_EQ(View.GetViewportRect(), Viewport) << "bars stay shown when the image fits";
}

TEST_F(ImgViewTest, SmallImageIsCentredOnTheBackground)
{
    Load(20, 10);
    const TRect r = View.GetBitmapRect();
    // The image is centred with integer division. A viewport 15 pixels wider than the image puts
    // it at 7, rounding down.
    EXPECT_EQ(r, Bounds((Viewport.Width() - 20) / 2, (Viewport.Height() - 10) / 2, 20, 10));
    EXPECT_EQ(Shown(0, 0), Color32(0, 0, 0));
    // Inside the image, screen offset (3, 4) from its corner shows source pixel (3, 4).
    EXPECT_EQ(Shown(r.Left + 3, r.Top + 4), Color32(3, 4, 0));
    View.Scroll(5, 5);
    // An image smaller than the viewport cannot be scrolled, so the offset stays 0.
    EXPECT_EQ(View.OffsetHorz(), 0);
}

TEST_F(ImgViewTest, ScrollShowsMoreOfTheRightAndBottomWithinTheImage)
{
    Load(250, 240);
    View.Scroll(10, 20);
    EXPECT_EQ(View.OffsetHorz(), 10);
    EXPECT_EQ(View.OffsetVert(), 20);
    EXPECT_EQ(Shown(0, 0), Color32(10, 20, 0));
    View.Scroll(1000, 1000);
    // Scrolling is clamped so that the image's last column and row meet the viewport's edge. The
    // bottom-right viewport pixel is then source (249, 239).
    EXPECT_EQ(View.OffsetHorz(), 250 - Viewport.Width());
    EXPECT_EQ(View.OffsetVert(), 240 - Viewport.Height());
    EXPECT_EQ(Shown(Viewport.Width() - 1, Viewport.Height() - 1), Color32(249, 239, 0));
    View.Scroll(-5000, -5000);
    EXPECT_EQ(View.OffsetHorz(), 0);
    EXPECT_EQ(View.OffsetVert(), 0);

    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(View.Handle(), SB_HORZ, &si);
    // The scroll range runs over the image's columns, 0 to 249, and one page is the viewport's
    // width.
    EXPECT_EQ(si.nMax, 249);
    EXPECT_EQ(static_cast<int>(si.nPage), Viewport.Width());
}

TEST_F(ImgViewTest, ScaleDrawsThroughTheBitmapsResampler)
{
    Load(100, 100);
    View.Bitmap().SetResampler(std::make_unique<TNearestResampler>());
    // At scale 3 the 100-pixel image becomes 300 wide. Nearest sampling maps screen (7, 4) to
    // source (7/3, 4/3) = (2, 1).
    View.SetScale(3.0f);
    EXPECT_EQ(View.GetBitmapRect().Width(), 300);
    View.Scroll(-1000, -1000);
    EXPECT_EQ(Shown(7, 4), Color32(2, 1, 0));
    View.SetScale(0.5f);
    // At scale 0.5 the image is 50×50, smaller than the viewport, so it is centred again.
    EXPECT_EQ(View.GetBitmapRect(), Bounds((Viewport.Width() - 50) / 2, (Viewport.Height() - 50) / 2, 50, 50));
}

TEST_F(ImgViewTest, ChangedAreaInvalidatesOnlyItsPartOfTheWindow)
{
    Load(400, 400);
    // Clearing the pending update first means only the area Changed marks can show up in the
    // update rectangle.
    ValidateRect(View.Handle(), nullptr);
    View.Bitmap().Changed(Rect(10, 10, 20, 20));
    RECT dirty{};
    ASSERT_TRUE(GetUpdateRect(View.Handle(), &dirty, FALSE));
    EXPECT_LE(dirty.left, 10);
    EXPECT_GE(dirty.right, 20);
    // The update rectangle must stay inside the viewport, well short of the whole window.
    EXPECT_LT(dirty.right, Viewport.Width());
    EXPECT_LT(dirty.bottom, Viewport.Height());

    // A new size is noticed: the scroll range follows.
    ValidateRect(View.Handle(), nullptr);
    View.Bitmap().SetSize(900, 50);
    View.Bitmap().Changed();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(View.Handle(), SB_HORZ, &si);
    // The new width of 900 gives a horizontal range ending at 899.
    EXPECT_EQ(si.nMax, 899);
}

TEST_F(ImgViewTest, MouseAndKeyEventsReachTheHandlers)
{
    Load(50, 50);
    std::vector<std::string> log;
    View.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y, TCustomLayer* layer) {
        log.push_back("down " + std::to_string(b) + " " + std::to_string(s & ssRight ? 1 : 0) + " " +
                      std::to_string(x) + "," + std::to_string(y) + (layer ? " layer" : ""));
    };
    View.OnMouseMove = [&](TObject*, TShiftState s, int x, int y, TCustomLayer*) {
        log.push_back("move " + std::to_string(s & ssLeft ? 1 : 0) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    View.OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int x, int y, TCustomLayer*) {
        log.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    View.OnKeyDown = [&](TObject*, WORD& key, TShiftState) { log.push_back("key " + std::to_string(key)); };
    // The log expects the right button's value as 1 and its shift flag set. VK_RIGHT appears as
    // 39, and no layer is under the point.
    SendMessageA(View.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    SendMessageA(View.Handle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
    SendMessageA(View.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 8));
    SendMessageA(View.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"down 1 1 5,6", "up 1 5,6", "move 1 7,8", "key 39"}));
}

TEST_F(ImgViewTest, UnhandledWheelGoesOnToTheParent)
{
    THost::WheelMessages = 0;
    // With no handler set, the wheel message is passed on to the host, whose count becomes 1.
    SendMessageA(View.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(THost::WheelMessages, 1);
    int seen = 0;
    View.OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        seen = delta;
        handled = true;
    };
    // A handler that sets handled stops the message, so the host's count stays 1.
    SendMessageA(View.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(seen, -WHEEL_DELTA);
    EXPECT_EQ(THost::WheelMessages, 1);
}

TEST_F(ImgViewTest, CursorShowsOverTheClientArea)
{
    View.SetCursor(crSizeAll);
    EXPECT_EQ(View.Cursor(), crSizeAll);
    // The view sets the cursor only for a hit in its client area, which is what this message
    // reports.
    SendMessageA(View.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(View.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEALL));
    HCURSOR custom = LoadCursorA(nullptr, IDC_CROSS);
    // A cursor registered under its own number overrides the standard one when selected.
    View.SetCursor(1, custom);
    SendMessageA(View.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(View.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), custom);
}

TEST_F(ImgViewTest, GripCornerSizesTheHostWindow)
{
    RECT window{};
    GetWindowRect(View.Handle(), &window);
    // A point three pixels inside the bottom-right corner hits the grip while the grip is shown.
    const LRESULT hit = SendMessageA(View.Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.right - 3, window.bottom - 3));
    EXPECT_EQ(hit, HTBOTTOMRIGHT);
    View.SetShowHandleGrip(false);
    EXPECT_NE(SendMessageA(View.Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.right - 3, window.bottom - 3)),
              HTBOTTOMRIGHT);
}

// Draws nothing and fails, as a drawing may when memory runs out.
class TFailingResampler : public TNearestResampler {
public:
    [[nodiscard]] std::unique_ptr<TCustomResampler> Clone() const override
    {
        // The copy must fail too, so the clone is made as this same type.
        return std::make_unique<TFailingResampler>(*this);
    }
    void Resample(TBitmap32&, const TRect&, const TRect&, const TBitmap32&, const TRect&) const override
    {
        throw std::runtime_error("Out of memory");
    }
};

// A drawing that raises is reported once per paint and still ends its paint: the device context
// the paint took goes back to the system (the window's next one is that same context again, as
// after a paint that succeeds), and the next paint draws.
TEST_F(ImgViewTest, ADrawingThatRaisesEndsItsPaint)
{
    // Static, so that the captureless lambda can count without capturing. The previous handler is
    // restored at the end.
    static int reports = 0;
    reports = 0;
    const win32::ExceptionHandler previous = win32::setExceptionHandler([](void*) { ++reports; });
    Load(64, 64);
    auto paint = [this] {
        InvalidateRect(View.Handle(), nullptr, FALSE);
        UpdateWindow(View.Handle());
    };
    // Takes the window's next context and gives it straight back; only the value is compared.
    auto nextDc = [this] { return win32::WindowDC(View.Handle()).get(); };
    paint();
    // Noted after a successful paint, as the value a released context comes back as.
    const HDC afterGoodPaint = nextDc();

    View.Bitmap().SetResampler(std::make_unique<TFailingResampler>());
    paint();
    EXPECT_EQ(reports, 1);
    // No pending update is left, so the failed paint still validated its area.
    EXPECT_FALSE(GetUpdateRect(View.Handle(), nullptr, FALSE));
    EXPECT_EQ(nextDc(), afterGoodPaint);
    // The second failing paint reports again: once per paint, not once in all.
    paint();
    EXPECT_EQ(reports, 2);

    View.Bitmap().SetResampler(std::make_unique<TNearestResampler>());
    paint();
    // With a working resampler the next paint draws and no further report is made.
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(GetUpdateRect(View.Handle(), nullptr, FALSE));
    EXPECT_EQ(nextDc(), afterGoodPaint);
    win32::setExceptionHandler(previous);
}

// A paint that finds no memory for its drawing shows the background and says nothing (it would say
// so again on every paint while memory is short); the next paint draws the image.
TEST_F(ImgViewTest, APaintWithoutMemoryShowsTheBackgroundUnreported)
{
    static int reports = 0;
    reports = 0;
    const win32::ExceptionHandler previous = win32::setExceptionHandler([](void*) { ++reports; });
    // Blue background, so a pixel left undrawn is easy to tell from the image.
    View.SetColor(RGB(0, 0, 255));
    Load(64, 64);
    const TRect image = View.GetBitmapRect();
    const int x = image.Left + 10;
    const int y = image.Top + 20;
    auto pixel = [&] { return GetPixel(win32::WindowDC(View.Handle()).get(), x, y); };
    const RECT area{x - 5, y - 5, x + 5, y + 5};
    {
        // The view's first paint: its drawing needs a buffer.
        alloc_failure::Scope fail(1, size_t{10} * 10 * sizeof(TColor32));
        InvalidateRect(View.Handle(), &area, FALSE);
        UpdateWindow(View.Handle());
        EXPECT_TRUE(alloc_failure::fired());
    }
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(GetUpdateRect(View.Handle(), nullptr, FALSE));
    // The failed paint left the background at the image pixel and closed the update without a
    // report.
    EXPECT_EQ(pixel(), RGB(0, 0, 255));

    InvalidateRect(View.Handle(), &area, FALSE);
    UpdateWindow(View.Handle());
    // Screen offset (10, 20) inside the image shows source pixel (10, 20), so the repaint draws
    // the image.
    EXPECT_EQ(pixel(), RGB(10, 20, 0));
    EXPECT_EQ(reports, 0);
    win32::setExceptionHandler(previous);
}

TEST_F(ImgViewTest, RealPaintDrawsWithoutTouchingTheImage)
{
    Load(64, 64);
    View.Bitmap().SetResampler(std::make_unique<TLinearResampler>());
    // At scale 1/3 the linear resampler draws a reduced copy. The image it reads from must stay as
    // it was.
    View.SetScale(1.0f / 3);
    const TBitmap32 before = View.Bitmap();
    InvalidateRect(View.Handle(), nullptr, FALSE);
    UpdateWindow(View.Handle());
    RECT dirty{};
    EXPECT_FALSE(GetUpdateRect(View.Handle(), &dirty, FALSE));
    // Compares all 64×64 pixels of the copy taken before the paint with the image afterwards.
    EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + 64 * 64, View.Bitmap().Bits()));
}

}  // namespace
