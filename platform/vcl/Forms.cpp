/*
 * Implements top-level, MDI frame and MDI child forms on top of TControl, plus the screen's cursor
 * and work-area state. CreateParams turns border style, border icons, form style and position into
 * window styles and an owner. CreateWnd registers the form classes, makes an MDI frame's MDICLIENT
 * child, and reads back bounds that Windows chose. SetVisible places the form on its first show
 * and applies any pending window state. ShowModal pumps messages until FModalResult is set, and
 * Close runs CloseQuery, then OnClose, then the chosen action. MDI children post
 * CM_MDICHILDCHANGED to the frame whenever they are activated, sized or destroyed.
 */
#include "vcl/Forms.h"
#include "vcl/ActnList.h"
#include "vcl/VclInternal.h"
#include "win32/WinHandles.h"

#include <algorithm>

TScreen* Screen = new TScreen;

namespace {
constexpr const char* FormClass = "OrvVclForm";
constexpr const char* MDIChildClass = "OrvVclMDIChild";
}  // namespace

// ---- TForm -------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TControl(AOwner)
{
    // Forms start hidden and use their own font; Show or ShowModal makes the window visible.
    FVisible = false;
    FWidth = 320;
    FHeight = 240;
    ParentFont = false;
}

TForm::TForm(TComponent* AOwner, HWND ParentWindow) : TForm(AOwner)
{
    FParentWindow = ParentWindow;
}

TForm::~TForm()
{
    if (OnDestroy)
        OnDestroy(this);
    // Clears the application's main form so it does not keep pointing at a form that is being
    // freed.
    if (Application && Application->MainForm() == this)
        Application->SetMainForm(nullptr);
    // Qualified call: it runs the form's own teardown, which for MDI children goes through
    // WM_MDIDESTROY.
    TForm::DestroyWnd();
}

TForm* TForm::MDIFrame()
{
    // Only a main form with style fsMDIForm counts as the frame; otherwise the result is null.
    TForm* main = Application->MainForm();
    return main && main->FFormStyle == fsMDIForm ? main : nullptr;
}

void TForm::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = FFormStyle == fsMDIChild ? MDIChildClass : FormClass;
    Params.X = FLeft;
    Params.Y = FTop;
    DWORD style = WS_CLIPCHILDREN;
    DWORD ex = 0;
    TBorderIcons icons = FBorderIcons;
    switch (FBorderStyle) {
    case bsNone:
        style |= WS_POPUP;
        icons = 0;
        break;
    case bsSingle: style |= WS_CAPTION; break;
    case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        ex |= WS_EX_DLGMODALFRAME;
        // Dialog and tool-window borders keep at most the system-menu bit, so they never get
        // minimize or maximize boxes.
        icons &= biSystemMenu;
        break;
    case bsToolWindow:
        style |= WS_CAPTION;
        ex |= WS_EX_TOOLWINDOW;
        icons &= biSystemMenu;
        break;
    case bsSizeToolWin:
        style |= WS_CAPTION | WS_THICKFRAME;
        ex |= WS_EX_TOOLWINDOW;
        icons &= biSystemMenu;
        break;
    }
    // The minimize and maximize boxes are only added together with a system menu.
    if (icons & biSystemMenu) {
        style |= WS_SYSMENU;
        if (icons & biMinimize)
            style |= WS_MINIMIZEBOX;
        if (icons & biMaximize)
            style |= WS_MAXIMIZEBOX;
    }
    if (FFormStyle == fsStayOnTop)
        ex |= WS_EX_TOPMOST;
    if (!FEnabled)
        style |= WS_DISABLED;
    Params.Style = style;
    Params.ExStyle = ex;
    Params.WndParent = FParentWindow;
    // Without an explicit parent window, a secondary form is owned by the main form's window once
    // that window exists.
    if (!Params.WndParent && Application->MainForm() && Application->MainForm() != this &&
        Application->MainForm()->HandleAllocated())
        Params.WndParent = Application->MainForm()->FHandle;
    // CW_USEDEFAULT lets Windows choose; CreateWnd then reads the chosen bounds back into FLeft
    // and the other fields.
    if (FPosition == poDefault) {
        Params.X = Params.Y = Params.Width = Params.Height = CW_USEDEFAULT;
    } else if (FPosition == poDefaultPosOnly) {
        Params.X = Params.Y = CW_USEDEFAULT;
    }
    if (FFormStyle == fsMDIChild) {
        // MDI children must be WS_CHILD windows, so the popup and modal-frame bits are removed and
        // topmost is dropped from the extended style.
        Params.Style = (style | WS_CHILD | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW) & ~(WS_POPUP | DS_MODALFRAME);
        Params.ExStyle = (ex | WS_EX_MDICHILD) & ~WS_EX_TOPMOST;
        if (FVisible)
            Params.Style |= WS_VISIBLE;
        TForm* frame = MDIFrame();
        if (!frame)
            throw Exception("Cannot create form. No MDI forms are currently active");
        // The child's parent is the frame's MDICLIENT window, not the frame itself.
        Params.WndParent = frame->FClientHandle;
        if (FPendingState == wsMaximized)
            Params.Style |= WS_MAXIMIZE;
    }
}

void TForm::CreateWnd()
{
    VclRegisterClass(FormClass, CS_DBLCLKS);
    VclRegisterClass(MDIChildClass, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    if (FFormStyle == fsMDIChild) {
        FDefKind = dkMDIChild;
        TForm* frame = MDIFrame();
        // The frame's window has to exist first, because CreateParams takes FClientHandle from it.
        if (frame)
            frame->HandleNeeded();
    } else if (FFormStyle == fsMDIForm) {
        FDefKind = dkFrame;
    }
    TControl::CreateWnd();
    if (FFormStyle == fsMDIForm && !FClientHandle) {
        CLIENTCREATESTRUCT ccs{};
        ccs.hWindowMenu = nullptr;
        // hWindowMenu is null, so no window list menu is kept; the client numbers its child
        // windows starting from idFirstChild.
        ccs.idFirstChild = 0xFF00;
        FClientHandle = CreateWindowExA(
            WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
            WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 0, 0, FHandle,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xCAC)), VclInstance(), &ccs);
        if (!FClientHandle)
            throw Exception("Cannot create the MDI client window");
        FFrameClient = FClientHandle;
        // Realign sizes the new client window through AlignControls into the space the aligned
        // controls leave free.
        Realign();
    }
    // These are the cases where Windows may have chosen the position or size, so the fields are
    // refreshed from the window.
    if (FFormStyle == fsMDIChild || FFormStyle == fsMDIForm || FPosition == poDefault || FPosition == poDefaultPosOnly)
        UpdateBoundsFromWindow();
    if (FAutoSize)
        DoAutoSize();
}

void TForm::DestroyWnd()
{
    if (!FHandle)
        return;
    HWND wnd = FHandle;
    Detach();
    FClientHandle = nullptr;
    FFrameClient = nullptr;
    if (FDefKind == dkMDIChild) {
        HWND client = GetParent(wnd);
        // MDI children are destroyed through their client, so the client can update its active
        // child.
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(wnd), 0);
    } else {
        DestroyWindow(wnd);
    }
}

void TForm::SetBorderStyle(TFormBorderStyle v)
{
    FBorderStyle = v;
    if (FHandle) {
        TCreateParams p;
        CreateParams(p);
        // WS_VISIBLE is added back by hand, because CreateParams sets it only for MDI children and
        // overwriting the style would otherwise clear it.
        SetWindowLongPtrA(FHandle, GWL_STYLE, static_cast<LONG_PTR>(p.Style | (FVisible ? WS_VISIBLE : 0)));
        SetWindowLongPtrA(FHandle, GWL_EXSTYLE, static_cast<LONG_PTR>(p.ExStyle));
        // SWP_FRAMECHANGED makes Windows recompute and redraw the non-client frame for the new
        // styles.
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

void TForm::SetBorderIcons(TBorderIcons v)
{
    FBorderIcons = v;
    if (FHandle)
        SetBorderStyle(FBorderStyle);
}

void TForm::SetAutoSize(bool v)
{
    FAutoSize = v;
    if (v)
        DoAutoSize();
}

void TForm::DoAutoSize()
{
    if (!FAutoSize)
        return;
    // The size is the furthest right and bottom edge of the visible children: a child at 10,10 of
    // 100x50 gives a 110x60 client. No visible children leave the size unchanged.
    int w = 0, h = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        w = std::max(w, c->Left() + c->Width());
        h = std::max(h, c->Top() + c->Height());
    }
    if (w > 0 && h > 0)
        SetClientSize(w, h);
}

TWindowState TForm::WindowState()
{
    // Before the window exists, the state requested last is reported.
    if (!FHandle)
        return FPendingState;
    if (IsZoomed(FHandle))
        return wsMaximized;
    if (IsIconic(FHandle))
        return wsMinimized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState v)
{
    FPendingState = v;
    // A hidden or unmade form only records the state; SetVisible applies it on the next show.
    if (!FHandle || !FVisible)
        return;
    ShowWindow(FHandle, v == wsMaximized ? SW_MAXIMIZE : v == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TForm::SetRestoredBounds(const TRect& R)
{
    if (!FHandle) {
        // Without a window, the restored bounds are simply the form's bounds.
        TControl::SetBounds(R.Left, R.Top, R.Width(), R.Height());
        return;
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(FHandle, &wp);
    wp.rcNormalPosition = {R.Left, R.Top, R.Right, R.Bottom};
    SetWindowPlacement(FHandle, &wp);
}

TRect TForm::RestoredBounds()
{
    if (!FHandle)
        return BoundsRect();
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(FHandle, &wp);
    const RECT& r = wp.rcNormalPosition;
    return Rect(r.left, r.top, r.right, r.bottom);
}

TRect TForm::ClientRect()
{
    if (FHandle)
        return TControl::ClientRect();
    // Without a window, the client size is estimated by subtracting the frame that the planned
    // styles produce, plus the BorderWidth margin on both sides, clamped at zero.
    TCreateParams p;
    CreateParams(p);
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
    const int w = FWidth - (r.right - r.left) - 2 * BorderWidth();
    const int h = FHeight - (r.bottom - r.top) - 2 * BorderWidth();
    return Rect(0, 0, std::max(0, w), std::max(0, h));
}

void TForm::SetClientSize(int AWidth, int AHeight)
{
    TCreateParams p;
    CreateParams(p);
    // This is the reverse of ClientRect: the client size plus both margins, grown by the frame of
    // the current styles.
    RECT r{0, 0, AWidth + 2 * BorderWidth(), AHeight + 2 * BorderWidth()};
    AdjustWindowRectEx(&r, p.Style & ~WS_CHILD, FALSE, p.ExStyle);
    SetBounds(FLeft, FTop, r.right - r.left, r.bottom - r.top);
}

void TForm::PlaceForShow()
{
    auto centreOver = [this](const RECT& area) {
        // Example: on a 1920-wide area, a 320-wide form gets left = (1920 - 320) / 2 = 800.
        SetBounds(area.left + (area.right - area.left - FWidth) / 2, area.top + (area.bottom - area.top - FHeight) / 2,
                  FWidth, FHeight);
    };
    TForm* over = nullptr;
    switch (FPosition) {
    case poScreenCenter: {
        RECT screen{0, 0, Screen->Width(), Screen->Height()};
        centreOver(screen);
        return;
    }
    // The owner-centred case falls through, using the main form when the owner is not a form with
    // a window.
    case poOwnerFormCenter: over = dynamic_cast<TForm*>(Owner()); [[fallthrough]];
    case poMainFormCenter:
        if (!over || !over->HandleAllocated())
            over = Application->MainForm();
        // The main form never centres on itself; if no usable form is found, it is centred on the
        // screen.
        if (over && over != this && over->HandleAllocated()) {
            RECT r;
            GetWindowRect(over->FHandle, &r);
            centreOver(r);
        } else {
            RECT screen{0, 0, Screen->Width(), Screen->Height()};
            centreOver(screen);
        }
        return;
    default: return;
    }
}

void TForm::SetVisible(bool v)
{
    if (!v) {
        FVisible = false;
        if (FHandle)
            ShowWindow(FHandle, SW_HIDE);
        return;
    }
    FVisible = true;
    HandleNeeded();
    // Placement happens only on the first show, so later shows keep the position the form was
    // moved to.
    if (!FShownOnce) {
        FShownOnce = true;
        PlaceForShow();
    }
    int cmd = SW_SHOW;
    if (FPendingState == wsMaximized)
        cmd = SW_SHOWMAXIMIZED;
    else if (FPendingState == wsMinimized)
        cmd = SW_SHOWMINIMIZED;
    ShowWindow(FHandle, cmd);
    if (FFormStyle == fsMDIChild)
        SendMessageA(GetParent(FHandle), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(FHandle), 0);
    UpdateWindow(FHandle);
}

TModalResult TForm::ShowModal()
{
    if (FVisible && FHandle && IsWindowVisible(FHandle))
        throw Exception("Cannot make a visible window modal");
    HandleNeeded();
    FModal = true;
    FModalResult = mrNone;
    {
        // However the loop ends, the other windows work again (the one active before is active
        // again) and then the form hides.
        const win32::ScopeExit restore([this]() noexcept {
            FModal = false;
            try {
                Hide();
            } catch (...) {
                // The window procedure reports what the hiding's handlers raise; nothing else here can.
            }
        });
        // Declared after the ScopeExit, so it is destroyed first: the other windows work again
        // before Hide runs.
        const win32::ModalScope modal(FHandle);
        Show();
        SetActiveWindow(FHandle);
        while (FModalResult == mrNone) {
            // When HandleMessage returns false, the quit message is posted again so it is not
            // lost, and the form ends as mrCancel unless a result was already set.
            if (!Application->HandleMessage()) {
                PostQuitMessage(0);
                if (FModalResult == mrNone)
                    FModalResult = mrCancel;
                break;
            }
            // A form that was destroyed or hidden by other means also ends the loop as mrCancel.
            if (FModalResult == mrNone && (!FHandle || !IsWindowVisible(FHandle)))
                FModalResult = mrCancel;
        }
    }
    return FModalResult;
}

bool TForm::CloseQuery()
{
    // An MDI frame first asks every child, and stops at the first one that refuses.
    if (FFormStyle == fsMDIForm) {
        for (int i = 0; i < MDIChildCount(); ++i)
            if (!MDIChildren(i)->CloseQuery())
                return false;
    }
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(this, Action);
}

void TForm::Close()
{
    if (!CloseQuery())
        return;
    // By default MDI children minimize and other forms hide; OnClose may change the action, and
    // caNone cancels.
    TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // A modal form only sets its result here; the ShowModal loop then ends, and the ScopeExit
    // hides the form.
    if (FModal) {
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
        return;
    }
    // Closing the main form ends the application, whatever action OnClose chose.
    if (Application->MainForm() == this) {
        Application->Terminate();
        Hide();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TForm::Release()
{
    // With a window, deletion is deferred through CM_RELEASE, so the object is not freed while one
    // of its own messages is still being handled.
    if (FHandle)
        PostMessageA(FHandle, CM_RELEASE, 0, 0);
    else
        delete this;
}

TForm* TForm::ActiveMDIChild()
{
    if (!FClientHandle)
        return nullptr;
    // WM_MDIGETACTIVE returns the active child's handle; windows that are not forms of this layer
    // give null.
    auto wnd = reinterpret_cast<HWND>(SendMessageA(FClientHandle, WM_MDIGETACTIVE, 0, 0));
    return dynamic_cast<TForm*>(FromHandle(wnd));
}

int TForm::MDIChildCount()
{
    int n = 0;
    // Only client children that are forms of this layer are counted; MDIChildren walks them in the
    // same order.
    if (FClientHandle)
        for (HWND w = GetWindow(FClientHandle, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (dynamic_cast<TForm*>(FromHandle(w)))
                ++n;
    return n;
}

TForm* TForm::MDIChildren(int Index)
{
    int n = 0;
    if (FClientHandle)
        for (HWND w = GetWindow(FClientHandle, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (auto* f = dynamic_cast<TForm*>(FromHandle(w)))
                if (n++ == Index)
                    return f;
    // An index past the last form, or a negative one, ends here.
    throw EListError(Format("List index out of bounds (%d)", Index));
}

bool TForm::IsShortCut(TShortCut Key)
{
    for (TActionList* list : FActionLists)
        if (list->IsShortCut(Key))
            return true;
    return false;
}

void TForm::AlignControls(TRect& Rect)
{
    TControl::AlignControls(Rect);
    if (FClientHandle) {
        const POINT o = ChildOrigin();
        // The MDI client fills the rectangle left by the aligned controls, shifted by the border
        // margin.
        MoveWindow(FClientHandle, Rect.Left + o.x, Rect.Top + o.y, std::max(0, Rect.Width()),
                   std::max(0, Rect.Height()), TRUE);
    }
}

void TForm::DoActivate(bool Active)
{
    if (Active) {
        if (OnActivate)
            OnActivate(this);
    } else if (OnDeactivate) {
        OnDeactivate(this);
    }
}

LRESULT TForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The frame is told by a posted message, so it reacts after the child has finished handling
    // this one.
    if (FDefKind == dkMDIChild && (Msg == WM_SIZE || Msg == WM_MDIACTIVATE || Msg == WM_DESTROY))
        if (TForm* frame = MDIFrame(); frame && frame->HandleAllocated())
            PostMessageA(frame->FHandle, CM_MDICHILDCHANGED, 0, 0);
    switch (Msg) {
    case WM_CLOSE: Close(); return 0;
    case WM_ACTIVATE:
        if (FDefKind != dkMDIChild) {
            // Default handling runs first; then OnActivate or OnDeactivate fires. MDI children get
            // these events from WM_MDIACTIVATE instead.
            const LRESULT r = DefaultHandler(Msg, WParam, LParam);
            DoActivate(LOWORD(WParam) != WA_INACTIVE);
            return r;
        }
        break;
    case WM_MDIACTIVATE: {
        const LRESULT r = DefaultHandler(Msg, WParam, LParam);
        // For WM_MDIACTIVATE, LParam is the child being activated and WParam the one being
        // deactivated.
        if (reinterpret_cast<HWND>(LParam) == FHandle)
            DoActivate(true);
        else if (reinterpret_cast<HWND>(WParam) == FHandle)
            DoActivate(false);
        return r;
    }
    case WM_SHOWWINDOW: {
        const LRESULT r = DefaultHandler(Msg, WParam, LParam);
        if (WParam && OnShow)
            OnShow(this);
        else if (!WParam && OnHide)
            OnHide(this);
        return r;
    }
    case WM_GETMINMAXINFO: {
        const LRESULT r = DefaultHandler(Msg, WParam, LParam);
        // Only positive MinWidth or MinHeight values replace the default minimum tracking size.
        auto* info = reinterpret_cast<MINMAXINFO*>(LParam);
        if (MinWidth > 0)
            info->ptMinTrackSize.x = MinWidth;
        if (MinHeight > 0)
            info->ptMinTrackSize.y = MinHeight;
        return r;
    }
    case WM_MOUSEWHEEL: {
        // The signed high word is the wheel delta: positive turns away from the user, which runs
        // OnMouseWheelUp.
        const short delta = static_cast<short>(HIWORD(WParam));
        bool handled = false;
        TPoint pos{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
        TShiftState shift = win32::keyboardShiftState();
        if (delta > 0 && OnMouseWheelUp)
            OnMouseWheelUp(this, shift, pos, handled);
        else if (delta < 0 && OnMouseWheelDown)
            OnMouseWheelDown(this, shift, pos, handled);
        // Unhandled wheel messages go on to TControl::WndProc.
        if (handled)
            return 0;
        break;
    }
    default: break;
    }
    return TControl::WndProc(Msg, WParam, LParam);
}

// ---- TScreen -----------------------------------------------------------------------------------

void TScreen::SetCursor(TCursor v)
{
    FCursor = v;
    ::SetCursor(Cursors(v == crDefault ? crArrow : v));
}

HCURSOR TScreen::Cursors(TCursor Index)
{
    // Only positive indices are looked up among the registered cursors; others, and entries with
    // no handle, come from the system.
    if (Index > 0) {
        auto it = FCursors.find(Index);
        if (it != FCursors.end() && it->second)
            return it->second;
    }
    return win32::systemCursor(Index);
}

TRect TScreen::WorkAreaRect() const
{
    // While an override is set it replaces the system work area; OverrideWorkArea(nullptr) goes
    // back to the system value.
    if (FWorkAreaOverridden)
        return FWorkArea;
    RECT r{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return Rect(r.left, r.top, r.right, r.bottom);
}

void TScreen::OverrideWorkArea(const TRect* R)
{
    FWorkAreaOverridden = R != nullptr;
    if (R)
        FWorkArea = *R;
}
