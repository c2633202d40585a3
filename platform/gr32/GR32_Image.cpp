/*
 * Shows a TBitmap32 in a Win32 child window: scaled, centred or scrolled, painted through a
 * resampler into an off-screen buffer. The window procedure ties each window to its TImgView32
 * through GWLP_USERDATA. That pointer is set on WM_NCCREATE from the create parameter and cleared
 * on WM_NCDESTROY or in the destructor, so later messages go to the default handler. The view
 * subscribes to its bitmap's area-changed notification: a new bitmap size redoes the layout and
 * scroll bars, while any other change invalidates only the screen area it covers. Geometry comes
 * from scale mode, scale, over-size margin and scroll offsets, and FLaidOutWidth/FLaidOutHeight
 * record the bitmap size last laid out so that painting and change handling notice a resize.
 */
#ifdef _WIN32

#include "gr32/GR32_Image.h"

#include "gr32/GR32_Resamplers.h"
#include "sysutils/SysUtils.h"
#include "win32/Dib.h"
#include "win32/WinHandles.h"
#include "win32/WindowProc.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The module holding this code, found from this function's address without adding a reference; the
// class is registered for that module and windows are created in it.
HINSTANCE ModuleInstance()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ModuleInstance), &module);
    return module;
}

// Opaque pixel from a COLORREF; Color32 defaults alpha to 0xFF.
TColor32 BackgroundPixel(COLORREF c)
{
    return Color32(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Rounds to the nearest whole length but never below 1 for a positive length, so a tiny zoom still
// shows a pixel: 3 at scale 0.1 gives 0.3, rounded to 0, raised to 1. Zero or negative lengths
// give 0.
int ScaledLength(int length, float scale)
{
    if (length <= 0)
        return 0;
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * static_cast<double>(scale))));
}

// Used by PaintTo when the bitmap carries no resampler of its own.
const TNearestResampler DefaultResampler;

}  // namespace

LRESULT CALLBACK ImgViewWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) noexcept
{
    // WM_NCCREATE is the first message carrying lpCreateParams (the this passed by CreateHandle);
    // storing it here makes FHandle valid before CreateWindowExA returns, which CreateHandle
    // relies on.
    if (Msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(LParam);
        auto* view = static_cast<TImgView32*>(create->lpCreateParams);
        SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        view->FHandle = Wnd;
    }
    // Zero before WM_NCCREATE and after detaching, so such messages go straight to DefWindowProcA.
    auto* view = reinterpret_cast<TImgView32*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));  // our own class
    if (!view)
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // Detaching on the window's last message means the object never keeps the handle of a
    // destroyed window.
    if (Msg == WM_NCDESTROY) {
        SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
        view->FHandle = nullptr;
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    }
    return win32::runMessage(Wnd, static_cast<TObject*>(view), [&] { return view->WndProc(Msg, WParam, LParam); });
}

TImgView32::TImgView32()
{
    // The lambda captures this, which is why the destructor unsubscribes before anything else.
    FSubscription = FBitmap.SubscribeAreaChanged([this](const TRect& area) { BitmapAreaChanged(area); });
}

TImgView32::~TImgView32()
{
    FBitmap.UnsubscribeAreaChanged(FSubscription);
    if (FHandle) {
        // Clearing the user data before DestroyWindow sends the destroy messages to DefWindowProcA
        // rather than to this half-destroyed object.
        SetWindowLongPtrA(FHandle, GWLP_USERDATA, 0);
        DestroyWindow(FHandle);
        FHandle = nullptr;
    }
}

TImgView32* TImgView32::FromHandle(HWND Wnd)
{
    if (!Wnd)
        return nullptr;
    char name[32] = {};
    // Only windows of this class hold a TImgView32 pointer in their user data, so the class name
    // is checked before the cast; any other window gives nullptr.
    if (!GetClassNameA(Wnd, name, sizeof name) || lstrcmpiA(name, WindowClassName()) != 0)
        return nullptr;
    return reinterpret_cast<TImgView32*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
}

HWND TImgView32::CreateHandle(HWND Parent, const TRect& BoundsRect)
{
    // Registered once per process by a function-local static on the first call; a failed
    // registration is not retried.
    static const ATOM atom = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ImgViewWndProc;
        wc.hInstance = ModuleInstance();
        wc.lpszClassName = WindowClassName();
        return RegisterClassExA(&wc);
    }();
    (void)atom;
    // A view has at most one window; a second call returns the existing one.
    if (FHandle)
        return FHandle;
    // The result is not needed: the window procedure sets FHandle during WM_NCCREATE, and it stays
    // or returns to null when creation fails, so the check below covers both.
    CreateWindowExA(0, WindowClassName(), "",
                    WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_CLIPSIBLINGS | WS_TABSTOP, BoundsRect.Left,
                    BoundsRect.Top, BoundsRect.Width(), BoundsRect.Height(), Parent, nullptr, ModuleInstance(), this);
    if (FHandle)
        UpdateLayout();
    return FHandle;
}

// Without a window the bounds are dropped, not kept for CreateHandle.
void TImgView32::SetBounds(int Left, int Top, int Width, int Height)
{
    if (FHandle)
        MoveWindow(FHandle, Left, Top, Width, Height, TRUE);
}

// ---- geometry ----------------------------------------------------------------------------------

TRect TImgView32::GetViewportRect() const
{
    RECT r{};
    // With no window the viewport is empty: smStretch then gives 0 by 0, and the fitting modes
    // give 1 by 1 through ScaledLength's minimum.
    if (FHandle)
        GetClientRect(FHandle, &r);
    return Rect(r.left, r.top, r.right, r.bottom);
}

TPoint TImgView32::ScaledSize() const
{
    const int w = FBitmap.Width();
    const int h = FBitmap.Height();
    const TRect vp = GetViewportRect();
    // smScale multiplies by FScale, and smStretch fills the viewport whatever the aspect.
    // smOptimalScaled fits by the smaller ratio, keeping the aspect; smOptimal does this only when
    // the image does not already fit. Example: 800x400 in a 400x400 view gives s = 0.5, so
    // 400x200.
    switch (FScaleMode) {
    case smScale: return {ScaledLength(w, FScale), ScaledLength(h, FScale)};
    case smStretch: return {w > 0 ? vp.Width() : 0, h > 0 ? vp.Height() : 0};
    case smOptimal:
    case smOptimalScaled: {
        if (w <= 0 || h <= 0)
            return {0, 0};
        if (FScaleMode == smOptimal && w <= vp.Width() && h <= vp.Height())
            return {w, h};
        const float s = std::min(static_cast<float>(vp.Width()) / w, static_cast<float>(vp.Height()) / h);
        return {ScaledLength(w, s), ScaledLength(h, s)};
    }
    case smNormal:
    case smResize: break;
    }
    return {w, h};
}

float TImgView32::EffectiveScaleX() const
{
    // The ratio after rounding rather than FScale, so that mapping between screen and bitmap
    // agrees with what is drawn; 1 for an empty bitmap avoids dividing by zero.
    return FBitmap.Width() > 0 ? static_cast<float>(ScaledSize().X) / FBitmap.Width() : 1.0f;
}

float TImgView32::EffectiveScaleY() const
{
    return FBitmap.Height() > 0 ? static_cast<float>(ScaledSize().Y) / FBitmap.Height() : 1.0f;
}

TRect TImgView32::GetBitmapRect() const
{
    const TPoint size = ScaledSize();
    const TRect vp = GetViewportRect();
    const int totalW = size.X + 2 * FOverSize;
    const int totalH = size.Y + 2 * FOverSize;
    // An image smaller than the view is centred; a larger one follows the scroll position.
    const int left = totalW <= vp.Width() ? (vp.Width() - size.X) / 2 : FOverSize - FOffsetX;
    const int top = totalH <= vp.Height() ? (vp.Height() - size.Y) / 2 : FOverSize - FOffsetY;
    return Bounds(left, top, size.X, size.Y);
}

TPoint TImgView32::ControlToBitmap(TPoint P) const
{
    const TRect r = GetBitmapRect();
    const float sx = EffectiveScaleX();
    const float sy = EffectiveScaleY();
    // floor instead of truncation, so points left of or above the image map to negative
    // coordinates instead of to column or row 0 (scale 2 at -1 gives -0.5, then -1); results may
    // lie outside the bitmap.
    return {static_cast<int>(std::floor((P.X - r.Left) / sx)), static_cast<int>(std::floor((P.Y - r.Top) / sy))};
}

void TImgView32::SetOffsets(int X, int Y)
{
    const TPoint size = ScaledSize();
    const TRect vp = GetViewportRect();
    // Offsets stay within 0 to extent minus viewport, and are 0 whenever the image and margins
    // fit; Scroll and the scroll bars rely on this range.
    FOffsetX = std::clamp(X, 0, std::max(0, size.X + 2 * FOverSize - vp.Width()));
    FOffsetY = std::clamp(Y, 0, std::max(0, size.Y + 2 * FOverSize - vp.Height()));
}

void TImgView32::UpdateScrollBars()
{
    // FUpdatingBars stops a nested call made while the bars are being set.
    if (!FHandle || FUpdatingBars)
        return;
    FUpdatingBars = true;
    const TPoint size = ScaledSize();
    const TRect vp = GetViewportRect();
    auto set = [this](int bar, int total, int page, int pos) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;  // always shown, disabled while the image fits
        si.nMin = 0;
        // Range 0 to total - 1 with a page of the viewport size makes the largest thumb position
        // total - page, the same bound as in SetOffsets.
        si.nMax = std::max(0, total - 1);
        si.nPage = static_cast<UINT>(std::max(0, page));
        si.nPos = pos;
        SetScrollInfo(FHandle, bar, &si, TRUE);
    };
    set(SB_HORZ, size.X + 2 * FOverSize, vp.Width(), FOffsetX);
    set(SB_VERT, size.Y + 2 * FOverSize, vp.Height(), FOffsetY);
    FUpdatingBars = false;
}

void TImgView32::UpdateLayout()
{
    FLaidOutWidth = FBitmap.Width();
    FLaidOutHeight = FBitmap.Height();
    // Re-clamps the current offsets for the new size and viewport before the bars show them.
    SetOffsets(FOffsetX, FOffsetY);
    UpdateScrollBars();
}

void TImgView32::Changed()
{
    UpdateLayout();
    Invalidate();
}

void TImgView32::SetScaleMode(TScaleMode Value)
{
    if (Value == FScaleMode)
        return;
    FScaleMode = Value;
    Changed();
}

void TImgView32::SetScale(float Value)
{
    // Rejects zero, negative and NaN scales (NaN fails Value > 0) as well as an unchanged one.
    if (!(Value > 0) || Value == FScale)
        return;
    // Keep the image point in the middle of the view where it is.
    const TRect vp = GetViewportRect();
    const TRect before = GetBitmapRect();
    const double oldX = EffectiveScaleX(), oldY = EffectiveScaleY();
    // cx, cy are the bitmap point at the view's centre. Offsets are then chosen so the same point,
    // at the new ratio, lands at the centre again: cx 300 at ratio 2 with no margin in a 400-wide
    // view gives 600 - 200 = 400, before clamping.
    const double cx = (vp.Width() / 2.0 - before.Left) / oldX;
    const double cy = (vp.Height() / 2.0 - before.Top) / oldY;
    FScale = Value;
    const double newX = EffectiveScaleX(), newY = EffectiveScaleY();
    SetOffsets(static_cast<int>(std::lround(cx * newX + FOverSize - vp.Width() / 2.0)),
               static_cast<int>(std::lround(cy * newY + FOverSize - vp.Height() / 2.0)));
    // Same bookkeeping as UpdateLayout; the offsets were already clamped by SetOffsets above.
    FLaidOutWidth = FBitmap.Width();
    FLaidOutHeight = FBitmap.Height();
    UpdateScrollBars();
    Invalidate();
    if (OnScaleChange)
        OnScaleChange(this);
}

void TImgView32::Scroll(int Dx, int Dy)
{
    // Dx, Dy are in screen pixels. When clamping leaves both offsets unchanged, nothing is
    // scrolled and OnScroll is not called.
    const int oldX = FOffsetX;
    const int oldY = FOffsetY;
    SetOffsets(FOffsetX + Dx, FOffsetY + Dy);
    if (FOffsetX == oldX && FOffsetY == oldY)
        return;
    if (FHandle) {
        // Move what is on screen and draw only the strips that come into view.
        ScrollWindowEx(FHandle, oldX - FOffsetX, oldY - FOffsetY, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
        UpdateScrollBars();
    }
    if (OnScroll)
        OnScroll(this);
}

void TImgView32::ScrollToCenter(int X, int Y)
{
    const TRect vp = GetViewportRect();
    // X, Y are bitmap coordinates; the target offset puts their scaled position at the viewport
    // centre, and Scroll clamps it.
    const int targetX = static_cast<int>(std::lround(X * static_cast<double>(EffectiveScaleX()))) + FOverSize -
                        vp.Width() / 2;
    const int targetY = static_cast<int>(std::lround(Y * static_cast<double>(EffectiveScaleY()))) + FOverSize -
                        vp.Height() / 2;
    Scroll(targetX - FOffsetX, targetY - FOffsetY);
}

// ---- appearance --------------------------------------------------------------------------------

void TImgView32::SetColor(COLORREF Value)
{
    FColor = Value;
    Invalidate();
}

void TImgView32::SetShowHandleGrip(bool Value)
{
    FShowHandleGrip = Value;
    // SWP_FRAMECHANGED makes the system recompute and redraw the non-client area, where the grip
    // is drawn.
    if (FHandle)
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void TImgView32::SetOverSize(int Value)
{
    // Negative margins become 0.
    FOverSize = std::max(0, Value);
    Changed();
}

HCURSOR TImgView32::CursorHandle() const
{
    // A custom cursor passed to SetCursor wins over the standard cursor kind.
    return FCustomCursor ? FCustomCursor : win32::systemCursor(FCursor);
}

void TImgView32::SetCursor(TCursor Value, HCURSOR Custom)
{
    FCursor = Value;
    FCustomCursor = Custom;
    POINT p{};
    // The cursor changes at once only while the mouse is over this window's client area; otherwise
    // WM_SETCURSOR applies it later.
    if (FHandle && GetCursorPos(&p) && WindowFromPoint(p) == FHandle) {
        ScreenToClient(FHandle, &p);
        RECT client{};
        GetClientRect(FHandle, &client);
        if (PtInRect(&client, p))
            ::SetCursor(CursorHandle());
    }
}

void TImgView32::Invalidate()
{
    // No erase: WM_ERASEBKGND is swallowed anyway, and PaintTo fills the background itself.
    if (FHandle)
        InvalidateRect(FHandle, nullptr, FALSE);
}

void TImgView32::BitmapAreaChanged(const TRect& Area)
{
    if (!FHandle)
        return;
    // A new bitmap size needs a full relayout, not just a repaint.
    if (FBitmap.Width() != FLaidOutWidth || FBitmap.Height() != FLaidOutHeight) {
        Changed();
        return;
    }
    // Repaint the screen area of the change, widened by what a filter reaches around a pixel.
    const TRect r = GetBitmapRect();
    const double sx = EffectiveScaleX(), sy = EffectiveScaleY();
    // Area is in bitmap pixels and is mapped to the screen with the effective ratio; floor and
    // ceil keep partly covered pixels. The margin is three scaled pixels plus one, so scale 2
    // gives 7.
    const int margin = static_cast<int>(std::ceil(3 * std::max(sx, sy))) + 1;
    RECT dirty{static_cast<LONG>(std::floor(r.Left + Area.Left * sx)) - margin,
               static_cast<LONG>(std::floor(r.Top + Area.Top * sy)) - margin,
               static_cast<LONG>(std::ceil(r.Left + Area.Right * sx)) + margin,
               static_cast<LONG>(std::ceil(r.Top + Area.Bottom * sy)) + margin};
    InvalidateRect(FHandle, &dirty, FALSE);
}

// ---- painting ----------------------------------------------------------------------------------

void TImgView32::PaintTo(TBitmap32& Target, const TRect& Area)
{
    // Catches up on a size change not yet laid out, for instance one made while there was no
    // window, before the geometry is used.
    if (FBitmap.Width() != FLaidOutWidth || FBitmap.Height() != FLaidOutHeight)
        UpdateLayout();
    if (Area.IsEmpty())
        return;
    // Target holds only the dirty area, so the image rectangle is shifted to make Area's top-left
    // Target's origin; it may reach beyond Target.
    Target.SetSize(Area.Width(), Area.Height());
    Target.Clear(BackgroundPixel(FColor));
    if (FBitmap.Empty())
        return;
    TRect image = GetBitmapRect();
    image = Rect(image.Left - Area.Left, image.Top - Area.Top, image.Right - Area.Left, image.Bottom - Area.Top);
    const TCustomResampler* resampler = FBitmap.Resampler();
    if (!resampler)
        resampler = &DefaultResampler;
    resampler->Resample(Target, image, Target.BoundsRect(), FBitmap, FBitmap.BoundsRect());
}

void TImgView32::PaintBackground(HDC DC, const RECT& Area) const noexcept
{
    const win32::Brush background(CreateSolidBrush(FColor));
    FillRect(DC, &Area, background.get());
}

void TImgView32::Paint()
{
    // A drawing that raises still ends the paint.
    const win32::PaintScope paint(FHandle);
    const RECT& dirty = paint.paint().rcPaint;
    TRect area;
    // Only the part of the update region inside the client area is drawn; FBuffer is reused from
    // one paint to the next.
    if (IntersectRect(area, Rect(dirty.left, dirty.top, dirty.right, dirty.bottom), GetViewportRect())) {
        // No room to draw the image now: the area shows the background until the view next changes,
        // rather than a box on every paint while memory is short.
        try {
            PaintTo(FBuffer, area);
        } catch (const std::bad_alloc&) {
            // On an allocation failure only the dirty rectangle is filled with the background
            // colour.
            return PaintBackground(paint.dc(), dirty);
        } catch (const EOutOfMemory&) {
            return PaintBackground(paint.dc(), dirty);
        }
        const BITMAPINFO info = win32::topDownDib32(FBuffer.Width(), FBuffer.Height());
        // FBuffer has exactly the area's size, so it is copied 1:1 to the area's top-left.
        SetDIBitsToDevice(paint.dc(), area.Left, area.Top, static_cast<DWORD>(area.Width()),
                          static_cast<DWORD>(area.Height()), 0, 0, 0, static_cast<UINT>(FBuffer.Height()),
                          FBuffer.Bits(), &info, DIB_RGB_COLORS);
    }
}

RECT TImgView32::GripRect() const
{
    RECT window{}, client{};
    GetWindowRect(FHandle, &window);
    GetClientRect(FHandle, &client);
    POINT corner{client.right, client.bottom};
    ClientToScreen(FHandle, &corner);
    // The client area's bottom-right corner, in whole-window coordinates; the grip is the square
    // of scroll-bar size beyond it, between the two bars.
    const int x = corner.x - window.left;
    const int y = corner.y - window.top;
    return {x, y, x + GetSystemMetrics(SM_CXVSCROLL), y + GetSystemMetrics(SM_CYHSCROLL)};
}

void TImgView32::PaintGrip()
{
    if (!FShowHandleGrip)
        return;
    // The whole window: the grip lies outside the client area.
    const win32::WindowDC dc(FHandle, win32::WindowDC::WholeWindow{});
    RECT grip = GripRect();
    DrawFrameControl(dc.get(), &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

// The grip sizes the nearest ancestor with a sizing frame (the window the view fills).
bool TImgView32::NcMouseDown(WPARAM HitTest, LPARAM LParam)
{
    // Once the shown grip is hit, returns true even when no sizable ancestor exists, so the
    // default handling does not run as well.
    if (HitTest != HTBOTTOMRIGHT || !FShowHandleGrip)
        return false;
    HWND target = GetParent(FHandle);
    // Climbs through child windows only, stopping at the first top-level window if it has no
    // sizing frame.
    while (target && !(GetWindowLongA(target, GWL_STYLE) & WS_THICKFRAME))
        target = (GetWindowLongA(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
    if (target)
        SendMessageA(target, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, LParam);
    return true;
}

// ---- input -------------------------------------------------------------------------------------

void TImgView32::MouseButton(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    const int x = GET_X_LPARAM(LParam);
    const int y = GET_Y_LPARAM(LParam);
    TShiftState shift = win32::mouseShiftState(WParam);
    const TMouseButton button = win32::mouseButtonOf(Msg);
    // The FButtonsDown bit of the button in this message.
    const UINT bit = button == mbRight ? MK_RBUTTON : button == mbMiddle ? MK_MBUTTON : MK_LBUTTON;
    const bool up = Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP;
    const bool dbl = Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
    if (up) {
        FButtonsDown &= ~bit;
        // Capture is released only when the last held button comes up; OnMouseUp is called either
        // way.
        if (FButtonsDown == 0 && GetCapture() == FHandle)
            ReleaseCapture();
        if (OnMouseUp)
            OnMouseUp(this, button, shift, x, y, nullptr);
        return;
    }
    if (GetFocus() != FHandle)
        SetFocus(FHandle);
    FButtonsDown |= bit;
    // Captures on every press, so moves and the release still arrive when outside the window.
    SetCapture(FHandle);
    if (dbl) {
        // A double click is passed on as a press carrying ssDouble; OnDblClick fires only for the
        // left button.
        shift |= ssDouble;
        if (button == mbLeft && OnDblClick)
            OnDblClick(this);
    }
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y, nullptr);
}

void TImgView32::ScrollBarMessage(int Bar, WORD Code)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(FHandle, Bar, &si);
    const int page = static_cast<int>(si.nPage);
    // Line step is a twentieth of the page, at least 1: page 400 gives 20.
    const int line = std::max(1, page / 20);
    int pos = si.nPos;
    switch (Code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = si.nMin; break;
    // SB_BOTTOM asks for nMax; Scroll clamps it to the last valid offset.
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
    }
    // Turned into a delta because Scroll takes relative amounts.
    if (Bar == SB_HORZ)
        Scroll(pos - FOffsetX, 0);
    else
        Scroll(0, pos - FOffsetY);
}

LRESULT TImgView32::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    // Reporting the background as erased stops it flashing before Paint covers it.
    case WM_ERASEBKGND: return 1;  // painting covers everything
    case WM_PAINT: Paint(); return 0;
    case WM_SIZE:
        UpdateLayout();
        Invalidate();
        if (FShowHandleGrip)
            PaintGrip();
        return 0;
    case WM_NCPAINT: {
        // The default draws borders and scroll bars first, then the grip goes over the corner.
        const LRESULT r = DefWindowProcA(FHandle, Msg, WParam, LParam);
        PaintGrip();
        return r;
    }
    case WM_NCHITTEST: {
        if (FShowHandleGrip) {
            RECT window{};
            GetWindowRect(FHandle, &window);
            RECT grip = GripRect();
            // LParam holds screen coordinates; they are made window-relative to compare with
            // GripRect.
            const POINT p{GET_X_LPARAM(LParam) - window.left, GET_Y_LPARAM(LParam) - window.top};
            if (PtInRect(&grip, p))
                return HTBOTTOMRIGHT;
        }
        break;
    }
    case WM_NCLBUTTONDOWN:
        if (NcMouseDown(WParam, LParam))
            return 0;
        break;
    case WM_SETCURSOR:
        // Only over this window's client area; elsewhere the default sets the cursor, such as the
        // sizing arrow.
        if (LOWORD(LParam) == HTCLIENT && reinterpret_cast<HWND>(WParam) == FHandle) {
            ::SetCursor(CursorHandle());
            return TRUE;
        }
        break;
    case WM_HSCROLL: ScrollBarMessage(SB_HORZ, LOWORD(WParam)); return 0;
    case WM_VSCROLL: ScrollBarMessage(SB_VERT, LOWORD(WParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: MouseButton(Msg, WParam, LParam); return 0;
    case WM_MOUSEMOVE:
        if (OnMouseMove)
            OnMouseMove(this, win32::mouseShiftState(WParam), GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam), nullptr);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so releases may never come; held buttons are forgotten.
        if (reinterpret_cast<HWND>(LParam) != FHandle)
            FButtonsDown = 0;
        return 0;
    // Has the dialog manager hand arrow keys and characters to the view instead of using them for
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (OnKeyDown) {
            // The handler may set key to 0 to swallow the key; otherwise the default handling
            // runs.
            WORD key = static_cast<WORD>(WParam);
            OnKeyDown(this, key, win32::keyboardShiftState());
            if (key == 0)
                return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        if (OnMouseWheel) {
            bool handled = false;
            const TPoint pos{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
            OnMouseWheel(this, win32::mouseShiftState(GET_KEYSTATE_WPARAM(WParam)), GET_WHEEL_DELTA_WPARAM(WParam), pos,
                         handled);
            // Only a handler that sets handled keeps the wheel from going on to the default
            // handling.
            if (handled)
                return 0;
        }
        break;  // the default handling passes the wheel on to the parent window
    default: break;
    }
    return DefWindowProcA(FHandle, Msg, WParam, LParam);
}

#endif  // _WIN32
