// Floating ribbon tool bars: the drag by the caption band, the tool window, docking back.
#include "tms/AdvToolBarFloat.h"
#include "tms/AdvKeyTips.h"

namespace {

// Posted to a floating tool window: put it (and the badges over it) back on top.
constexpr UINT CM_RAISEFLOATING = WM_APP + 0x3E10;

BOOL CALLBACK PostRaise(HWND Wnd, LPARAM /*Param*/)
{
    if (dynamic_cast<TAdvFloatingToolBarForm*>(TControl::FromHandle(Wnd)) && IsWindowVisible(Wnd))
        PostMessageA(Wnd, CM_RAISEFLOATING, 0, 0);
    return TRUE;
}

BOOL CALLBACK RaiseBadge(HWND Wnd, LPARAM /*Param*/)
{
    if (dynamic_cast<TAdvKeyTipBadge*>(TControl::FromHandle(Wnd)) && IsWindowVisible(Wnd))
        SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return TRUE;
}

POINT ScreenPoint(HWND Wnd, LPARAM LParam)
{
    POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
    ClientToScreen(Wnd, &pt);
    return pt;
}

}  // namespace

// ---- TAdvFloatingToolBarForm -------------------------------------------------------------------

TAdvFloatingToolBarForm::TAdvFloatingToolBarForm(TAdvToolBar* ABar, HWND AOwnerWindow)
    : TForm(ABar, AOwnerWindow), FBar(ABar)
{
    Name = ABar->Name + "Floating";
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(0);  // no close box: the bar leaves the window only by docking
    SetCaption(ABar->Caption());
}

TAdvFloatingToolBarForm::~TAdvFloatingToolBarForm()
{
    Unhook();
}

void TAdvFloatingToolBarForm::Unhook()
{
    if (FFocusHook)
        UnhookWindowsHookEx(FFocusHook);
    FFocusHook = nullptr;
}

LRESULT CALLBACK TAdvFloatingToolBarForm::FocusHook(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code == HCBT_SETFOCUS || Code == HCBT_ACTIVATE)
        EnumThreadWindows(GetCurrentThreadId(), PostRaise, 0);
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

bool TAdvFloatingToolBarForm::RaiseAboveOwner()
{
    // Only while the owner is the active window: the top is then the place right above it, where
    // an owned window stands anyway. A box or dialog of the program is active itself (and has this
    // window disabled), so it always stays above.
    HWND owner = GetWindow(FHandle, GW_OWNER);
    if (!owner || GetActiveWindow() != owner || !IsWindowVisible(FHandle) || !IsWindowEnabled(FHandle))
        return false;
    SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return true;
}

void TAdvFloatingToolBarForm::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    // A pop-up: the window manager keeps owned pop-ups above their owner when the owner comes forward.
    Params.Style |= WS_POPUP;
}

void TAdvFloatingToolBarForm::ShowInactive()
{
    FVisible = true;
    HandleNeeded();
    SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (!FFocusHook)
        FFocusHook = SetWindowsHookExA(WH_CBT, FocusHook, nullptr, GetCurrentThreadId());
}

LRESULT TAdvFloatingToolBarForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    case WM_MOUSEACTIVATE:
        // A click on the bar leaves the ribbon's window active: its shortcuts and focus stay.
        return MA_NOACTIVATE;
    case WM_NCLBUTTONDOWN:
        if (WParam == HTCAPTION) {
            // Our own drag instead of the system's move loop, so that the ribbon can take the bar back.
            FBar->BeginDrag(POINT{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))});
            return 0;
        }
        break;
    case WM_NCLBUTTONDBLCLK:
        if (WParam == HTCAPTION) {
            FBar->Dock();
            return 0;
        }
        break;
    case WM_CLOSE: FBar->Dock(); return 0;
    case WM_SHOWWINDOW:
        if (!WParam)
            Unhook();
        break;
    case WM_DESTROY: Unhook(); break;
    case CM_RAISEFLOATING:
        if (RaiseAboveOwner())
            EnumThreadWindows(GetCurrentThreadId(), RaiseBadge, 0);
        return 0;
    default: break;
    }
    return TForm::WndProc(Msg, WParam, LParam);
}

// ---- TAdvToolBar: floating ---------------------------------------------------------------------

bool TAdvToolBar::Floating() const
{
    return FFloatForm && Parent() == FFloatForm;
}

TForm* TAdvToolBar::FloatingForm() const
{
    return FFloatForm;
}

TControl* TAdvToolBar::DockSite() const
{
    return Floating() ? FDockSite : Parent();
}

TRect TAdvToolBar::CaptionRect() const
{
    return Rect(0, FHeight - CaptionBandHeight - 1, FWidth, FHeight);
}

RECT TAdvToolBar::RibbonScreenRect() const
{
    RECT r{0, 0, 0, 0};
    TControl* site = DockSite();
    for (TControl* c = site; c; c = c->Parent())
        if (dynamic_cast<TAdvToolBarPager*>(c)) {
            site = c;
            break;
        }
    if (site && site->HandleAllocated())
        GetWindowRect(const_cast<TControl*>(site)->Handle(), &r);
    return r;
}

void TAdvToolBar::Float(int ScreenX, int ScreenY)
{
    if (!AllowFloating || Floating() || !Parent())
        return;
    const bool dragging = FDragging;
    FDockSite = Parent();
    FDockBounds = BoundsRect();
    if (!FFloatForm) {
        FFloatForm = new TAdvFloatingToolBarForm(this, GetAncestor(FDockSite->Handle(), GA_ROOT));
        if (TForm* home = FDockSite->ParentForm())
            FFloatForm->Font()->Assign(*home->Font());
    }
    FFloatForm->SetCaption(Caption());
    FFloatForm->HandleNeeded();
    SetParent(FFloatForm);
    SetBounds(0, 0, FDockBounds.Width(), FDockBounds.Height());
    FFloatForm->SetClientSize(FDockBounds.Width(), FDockBounds.Height());
    // Placed so that the bar's top-left corner lands on the given point.
    HWND form = FFloatForm->Handle();
    RECT outer;
    GetWindowRect(form, &outer);
    POINT client{0, 0};
    ClientToScreen(form, &client);
    FFloatForm->SetBounds(ScreenX - (client.x - outer.left), ScreenY - (client.y - outer.top), outer.right - outer.left,
                          outer.bottom - outer.top);
    FFloatForm->ShowInactive();
    FDockSite->Invalidate();
    if (dragging) {  // the drag goes on in the tool window
        FDragging = true;
        SetCapture(FHandle);
    }
}

void TAdvToolBar::Dock()
{
    if (!Floating())
        return;
    const bool dragging = FDragging;
    SetParent(FDockSite);
    SetBounds(FDockBounds.Left, FDockBounds.Top, FDockBounds.Width(), FDockBounds.Height());
    FFloatForm->Hide();
    Invalidate();
    if (dragging) {  // dragged out again, it floats again
        FDragging = true;
        SetCapture(FHandle);
    }
}

void TAdvToolBar::BeginDrag(POINT Screen)
{
    if (!AllowFloating)
        return;
    RECT r;
    GetWindowRect(Handle(), &r);
    FGrab = {Screen.x - r.left, Screen.y - r.top};
    FDragging = true;
    SetCapture(FHandle);
}

void TAdvToolBar::DragTo(POINT Screen)
{
    const RECT ribbon = RibbonScreenRect();
    const bool overRibbon = PtInRect(&ribbon, Screen) != FALSE;
    if (!Floating()) {
        if (!overRibbon)
            Float(Screen.x - FGrab.x, Screen.y - FGrab.y);
        return;
    }
    if (overRibbon) {
        Dock();
        return;
    }
    HWND form = FFloatForm->Handle();
    RECT outer;
    GetWindowRect(form, &outer);
    RECT bar;
    GetWindowRect(FHandle, &bar);
    const int dx = Screen.x - FGrab.x - bar.left;
    const int dy = Screen.y - FGrab.y - bar.top;
    if (dx || dy)
        FFloatForm->SetBounds(outer.left + dx, outer.top + dy, outer.right - outer.left, outer.bottom - outer.top);
}

LRESULT TAdvToolBar::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    const POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
    const TRect caption = CaptionRect();
    const bool onCaption = pt.x >= caption.Left && pt.x < caption.Right && pt.y >= caption.Top && pt.y < caption.Bottom;
    switch (Msg) {
    case WM_LBUTTONDOWN:
        if (AllowFloating && onCaption) {
            BeginDrag(ScreenPoint(FHandle, LParam));
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (FDragging) {
            DragTo(ScreenPoint(FHandle, LParam));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (FDragging) {
            FDragging = false;
            ReleaseCapture();
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(LParam) != FHandle)
            FDragging = false;
        break;
    case WM_LBUTTONDBLCLK:
        if (Floating() && onCaption) {
            Dock();
            return 0;
        }
        break;
    default: break;
    }
    return TCustomControl::WndProc(Msg, WParam, LParam);
}
