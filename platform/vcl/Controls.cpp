/*
 * Implements the control base: each TControl keeps its bounds, caption, colour, font and child
 * list in fields and makes its window lazily, parents before children. Windows of the library's
 * own classes bind to their object in WM_NCCREATE through the create parameter; windows of system
 * classes bind after creation and are subclassed, their old procedure kept in FDefWndProc.
 * VclWndProc finds the object through a window property and calls its WndProc, which hands
 * WM_COMMAND, WM_NOTIFY, owner-draw and colour messages back to the child that sent them. Realign
 * lays out aligned children; TCustomControl paints through an off-screen bitmap and TImageList
 * keeps premultiplied and greyed copies.
 */
#include "vcl/Controls.h"

#include "sysutils/CheckedSize.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/VclInternal.h"
#include "win32/Dib.h"
#include "win32/WinHandles.h"
#include "win32/WindowProc.h"

#include <algorithm>

namespace {

// Name of the window property holding the TControl pointer; Attach sets it, Detach removes it,
// VclWndProc and FromHandle read it.
constexpr const char* ObjectProp = "OrvVclObject";
// Default class for controls that name none; its "OrvVcl" prefix is what CreateWnd takes as a
// class of this library.
constexpr const char* ControlClass = "OrvVclControl";

// The control whose window is being made (owner-draw measuring arrives before it is attached).
thread_local TControl* gCreating = nullptr;

}  // namespace

// The program's own module: used as hInstance for class registration and window creation, and as
// the source of the class icon.
HINSTANCE VclInstance()
{
    return GetModuleHandleA(nullptr);
}

void VclRegisterClass(const char* Name, UINT Style)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    // A class is registered once per name, so CreateWnd can call this for every window it makes.
    if (GetClassInfoExA(VclInstance(), Name, &wc))
        return;
    wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = Style;
    wc.lpfnWndProc = VclWndProc;
    wc.hInstance = VclInstance();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // The program's MAINICON resource, or the system's application icon when there is none.
    wc.hIcon = LoadIconA(VclInstance(), "MAINICON");
    if (!wc.hIcon)
        wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.lpszClassName = Name;
    RegisterClassExA(&wc);
}

LRESULT CALLBACK VclWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) noexcept
{
    // Messages that arrive before WM_NCCREATE find no object and go to the default procedures
    // below.
    auto* control = static_cast<TControl*>(GetPropA(Wnd, ObjectProp));
    if (!control && Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(LParam);
        void* param = cs->lpCreateParams;
        // For an MDI child, lpCreateParams points at the MDICREATESTRUCT, whose lParam carries the
        // pointer passed when the child was created.
        if ((cs->dwExStyle & WS_EX_MDICHILD) && param)
            param = reinterpret_cast<void*>(static_cast<MDICREATESTRUCTA*>(param)->lParam);
        control = static_cast<TControl*>(param);
        if (control)
            control->Attach(Wnd);
    }
    if (!control) {
        // An unbound MDI child must still get MDI default handling.
        if (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_MDICHILD)
            return DefMDIChildProcA(Wnd, Msg, WParam, LParam);
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    }
    return win32::runMessage(Wnd, static_cast<TObject*>(control),
                             [&] { return control->WndProc(Msg, WParam, LParam); });
}

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::TControl(TComponent* AOwner, int AWidth, int AHeight) : TComponent(AOwner), FWidth(AWidth), FHeight(AHeight)
{
}

// Children are only unhooked, not deleted (their owners delete them). This control leaves its
// parent's list so the parent never touches a freed pointer; destroying the window also destroys
// child windows, each detached by its own WM_NCDESTROY.
TControl::~TControl()
{
    for (TControl* child : FControls)
        child->FParent = nullptr;
    FControls.clear();
    if (FParent) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent = nullptr;
    }
    DestroyWnd();
}

TControl* TControl::FromHandle(HWND Wnd)
{
    // Windows with no bound object, and a null handle, give nullptr.
    return Wnd ? static_cast<TControl*>(GetPropA(Wnd, ObjectProp)) : nullptr;
}

HWND TControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

void TControl::HandleNeeded()
{
    if (FHandle)
        return;
    // The parent comes first because CreateParams takes the parent's handle, and the parent's
    // CreateWnd makes its children too, so this control may have a window once it returns.
    if (FParent)
        FParent->HandleNeeded();
    if (!FHandle)  // the parent made this one with its children
        CreateWnd();
}

void TControl::Attach(HWND Wnd)
{
    // FHandle is set before the property so messages that follow can already use it.
    FHandle = Wnd;
    SetPropA(Wnd, ObjectProp, this);
}

void TControl::Detach()
{
    if (!FHandle)
        return;
    // The property is removed and any subclassing undone, so later messages go to the class's own
    // procedure instead of this object.
    RemovePropA(FHandle, ObjectProp);
    if (FDefWndProc)
        SetWindowLongPtrA(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
    FHandle = nullptr;
}

HWND TControl::ParentHandleForChildren()
{
    return Handle();
}

// Positions are relative to the parent's ChildOrigin: FLeft 10, FTop 10 with origin (4, 20) gives
// X 14, Y 30.
void TControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = FCaption;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (FVisible)
        Params.Style |= WS_VISIBLE;
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    POINT origin = FParent ? FParent->ChildOrigin() : POINT{0, 0};
    Params.X = FLeft + origin.x;
    Params.Y = FTop + origin.y;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // FHandle is read directly: HandleNeeded has made the parent's window first.
    Params.WndParent = FParent ? FParent->FHandle : nullptr;
}

// Registers the common controls' window classes (status bar, up-down, progress bar, tooltips, ...)
// from the comctl32 that the program's manifest selects.
static void InitCommonControlsOnce()
{
    // A static local's initializer runs only once, on first call; the result is not checked.
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

void TControl::CreateWnd()
{
    InitCommonControlsOnce();
    TCreateParams p;
    CreateParams(p);
    if (p.ClassName.empty())
        p.ClassName = ControlClass;
    // A prefix test: classes starting with "OrvVcl" are registered with VclWndProc and
    // double-click messages; any other name is a system class, subclassed after creation.
    const bool own = p.ClassName.rfind("OrvVcl", 0) == 0;
    if (own)
        VclRegisterClass(p.ClassName.c_str(), CS_DBLCLKS);
    // Child windows get increasing ids from 100, never reused, which WM_MEASUREITEM uses to find
    // them; a top-level window passes null, where the parameter would be a menu.
    static int nextId = 100;
    HMENU id = (p.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)) : nullptr;
    // The previous value is restored so nested creations keep the outer one; owner-draw measuring
    // can come during CreateWindowExA, before a system-class window is attached.
    TControl* saved = gCreating;
    gCreating = this;
    HWND wnd = CreateWindowExA(p.ExStyle, p.ClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                               p.WndParent, id, VclInstance(), this);
    gCreating = saved;
    if (!wnd)
        throw Exception(Format("Cannot create window of class %s (error %lu)", p.ClassName.c_str(), GetLastError()));
    // Messages sent during creation went to the class procedure only; from here on VclWndProc sees
    // them and DefaultHandler passes what it does not handle to the returned old procedure.
    if (!own) {
        Attach(wnd);
        FDefWndProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(VclWndProc)));
    }
    // The font is set before children are made and before the subclass hook runs.
    SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(EffectiveFont()), FALSE);
    // Order matters: children need this window as parent, the hook pushes subclass state,
    // backdrops are lowered once siblings exist, and Realign lays out now that a handle exists.
    CreateChildren();
    CreateWindowHandleDone();
    if (FParent && (p.Style & WS_CHILD))
        SendBackdropsToBottom(FParent->FControls);
    Realign();
}

// Siblings stack in the order they are made, the first on top, and clip each other: a frame made
// before the controls inside it would hide them, so frames go below every sibling.
void TControl::SendBackdropsToBottom(const std::vector<TControl*>& Siblings)
{
    // Each backdrop is sent to the bottom in list order, so the last one in the list ends lowest.
    for (TControl* c : Siblings)
        if (c->FHandle && c->StaysBehindSiblings())
            SetWindowPos(c->FHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::CreateChildren()
{
    // Loops over a copy, so a child's creation that adds or removes controls does not break the
    // iteration.
    for (TControl* child : std::vector<TControl*>(FControls))
        if (!child->FHandle)
            child->CreateWnd();
}

void TControl::DestroyWnd()
{
    if (!FHandle)
        return;
    HWND wnd = FHandle;
    // Detaching first means the destroy messages no longer reach this object, and a subclassed
    // window gets its original procedure.
    Detach();
    DestroyWindow(wnd);
}

void TControl::SetParent(TControl* AParent)
{
    if (AParent == FParent)
        return;
    // The old parent drops this control and lays out its remaining children again.
    if (FParent) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent->Realign();
    }
    FParent = AParent;
    if (!AParent) {
        // With no parent the child window cannot stay, so it is destroyed; the object and its
        // fields remain.
        DestroyWnd();
        return;
    }
    AParent->FControls.push_back(this);
    if (FHandle) {
        ::SetParent(FHandle, AParent->FHandle);
        SetBounds(FLeft, FTop, FWidth, FHeight);
    } else if (AParent->FHandle) {
        CreateWnd();
    }
    if (FAlign != alNone)
        AParent->Realign();
}

TForm* TControl::ParentForm()
{
    // Starts at this control itself, so a form returns itself.
    for (TControl* c = this; c; c = c->FParent)
        if (auto* f = dynamic_cast<TForm*>(c))
            return f;
    return nullptr;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Only a change of size, not a move, re-lays the parent, and not while the parent is laying
    // out, as AlignControls calls SetBounds itself. Negative sizes are stored as 0.
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
    if (FHandle) {
        POINT origin = FParent ? FParent->ChildOrigin() : POINT{0, 0};
        SetWindowPos(FHandle, nullptr, FLeft + origin.x, FTop + origin.y, FWidth, FHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (FAlign != alNone && FParent && !FParent->Aligning() && sized)
        FParent->Realign();
}

void TControl::UpdateBoundsFromWindow()
{
    if (!FHandle)
        return;
    RECT r;
    GetWindowRect(FHandle, &r);
    // A child's screen rectangle is mapped into its parent's client coordinates; a top-level
    // window keeps screen coordinates. The origin is then taken off so the fields match what
    // SetBounds takes.
    HWND parent = (GetWindowLongPtrA(FHandle, GWL_STYLE) & WS_CHILD) ? GetParent(FHandle) : nullptr;
    if (parent)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    POINT origin = FParent ? FParent->ChildOrigin() : POINT{0, 0};
    FLeft = r.left - origin.x;
    FTop = r.top - origin.y;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

// Uses the window's client area when there is one, else the stored size, less the border on each
// side: 200x100 with border 5 gives 190x90, never below 0.
TRect TControl::ClientRect()
{
    int w = FWidth, h = FHeight;
    if (FHandle) {
        RECT r;
        GetClientRect(FHandle, &r);
        w = r.right;
        h = r.bottom;
    }
    return Rect(0, 0, std::max(0, w - 2 * FBorderWidth), std::max(0, h - 2 * FBorderWidth));
}

void TControl::SetClientSize(int AWidth, int AHeight)
{
    TRect c = ClientRect();
    // Adds the difference to the outer size: client width 280 at width 300, asking for 300, gives
    // width 320.
    SetBounds(FLeft, FTop, FWidth + AWidth - c.Width(), FHeight + AHeight - c.Height());
}

void TControl::SetAlign(TAlign v)
{
    FAlign = v;
    if (FParent)
        FParent->Realign();
}

void TControl::SetBorderWidth(int v)
{
    FBorderWidth = v;
    // Children are laid out again inside the new inset.
    Realign();
}

void TControl::ParentRealign()
{
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

void TControl::SetVisible(bool v)
{
    FVisible = v;
    // SW_SHOWNA shows the window without activating it.
    if (FHandle)
        ShowWindow(FHandle, v ? SW_SHOWNA : SW_HIDE);
    // AlignControls skips hidden controls, so an aligned one's parent must re-lay its children.
    ParentRealign();
}

void TControl::SetEnabled(bool v)
{
    FEnabled = v;
    if (FHandle)
        EnableWindow(FHandle, v);
    Invalidate();
}

void TControl::SetCaption(const std::string& v)
{
    FCaption = v;
    if (FHandle)
        SetWindowTextA(FHandle, v.c_str());
}

std::string TControl::Text()
{
    if (!FHandle)
        return FCaption;
    // Edits in the window change its text without touching FCaption, so the window is read.
    const int n = GetWindowTextLengthA(FHandle);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(FHandle, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

void TControl::SetColor(TColor v)
{
    FColor = v;
    // The cached brush for ControlBrush is dropped so the next colour message builds one of the
    // new colour.
    FBrush.reset();
    Invalidate();
}

void TControl::SetCursor(TCursor v)
{
    FCursor = v;
    if (FHandle) {
        POINT pt;
        GetCursorPos(&pt);
        // Only when the pointer is over this window: the new cursor shows at once instead of at
        // the next mouse move.
        if (WindowFromPoint(pt) == FHandle)
            SendMessageA(FHandle, WM_SETCURSOR, reinterpret_cast<WPARAM>(FHandle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
}

HFONT TControl::EffectiveFont()
{
    // Walks up to the first ancestor with its own font, or the topmost control.
    if (ParentFont && FParent)
        return FParent->EffectiveFont();
    return FFont.Handle();
}

void TControl::FontChanged()
{
    // Changing the font makes this control keep its own; only direct children that follow the
    // parent font are sent it again.
    ParentFont = false;
    if (!FHandle)
        return;
    SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(EffectiveFont()), TRUE);
    for (TControl* child : FControls)
        if (child->ParentFont && child->FHandle)
            SendMessageA(child->FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(child->EffectiveFont()), TRUE);
}

bool TControl::Focused() const
{
    return FHandle && GetFocus() == FHandle;
}

void TControl::SetFocus()
{
    // Handle() makes the window if needed before focusing it.
    if (HWND h = Handle())
        ::SetFocus(h);
}

void TControl::Invalidate()
{
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TControl::Repaint()
{
    if (FHandle) {
        InvalidateRect(FHandle, nullptr, TRUE);
        UpdateWindow(FHandle);
    }
}

void TControl::BringToFront()
{
    if (FHandle)
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::Realign()
{
    // Without a window nothing is laid out; CreateWnd calls Realign once it has made one.
    if (!FHandle)
        return;
    TRect r = ClientRect();
    // The counter is lowered even if layout throws; SetBounds checks Aligning() to avoid laying
    // out again from inside the loop.
    ++FAligning;
    const win32::ScopeExit aligned([this] { --FAligning; });
    AlignControls(r);
}

void TControl::AlignControls(TRect& Rect)
{
    // Each pass takes a strip off the remaining rectangle. Client 400x300 with a 20-high top bar,
    // a 19-high bottom bar, a 100-wide left panel and a client control gives (0,0,400,20),
    // (0,281,400,19), (0,20,100,261) and (100,20,300,261).
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : FControls) {
            if (c->FAlign != pass || !c->FVisible)
                continue;
            switch (pass) {
            case alTop:
                c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->FHeight);
                Rect.Top += c->FHeight;
                break;
            case alBottom:
                c->SetBounds(Rect.Left, Rect.Bottom - c->FHeight, Rect.Width(), c->FHeight);
                Rect.Bottom -= c->FHeight;
                break;
            case alLeft:
                c->SetBounds(Rect.Left, Rect.Top, c->FWidth, Rect.Height());
                Rect.Left += c->FWidth;
                break;
            case alRight:
                c->SetBounds(Rect.Right - c->FWidth, Rect.Top, c->FWidth, Rect.Height());
                Rect.Right -= c->FWidth;
                break;
            default: c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()); break;
            }
        }
    }
}

HBRUSH TControl::ControlBrush(HDC dc)
{
    (void)dc;
    // nullptr for the face colour lets the default colour handling apply.
    if (FColor == clBtnFace)
        return nullptr;
    if (!FBrush)
        FBrush.reset(CreateSolidBrush(ColorToRGB(FColor)));
    return FBrush.get();
}

bool TControl::DoKeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
    // A handler that sets Key to 0 consumes the key; it may also change Key, which WndProc then
    // passes on.
    return Key == 0;
}

void TControl::FillBackground(HDC dc)
{
    RECT client;
    GetClientRect(FHandle, &client);
    // Built from Color() on each call, so the face colour is painted too, unlike ControlBrush.
    win32::Brush back(CreateSolidBrush(ColorToRGB(Color())));
    FillRect(dc, &client, back.get());
}

LRESULT TControl::DefaultHandler(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Subclassed system windows go to their original procedure; otherwise FDefKind picks the
    // frame, MDI child or plain default, the frame needing its MDI client FFrameClient.
    if (FDefWndProc)
        return CallWindowProcA(FDefWndProc, FHandle, Msg, WParam, LParam);
    switch (FDefKind) {
    case dkFrame: return DefFrameProcA(FHandle, FFrameClient, Msg, WParam, LParam);
    case dkMDIChild: return DefMDIChildProcA(FHandle, Msg, WParam, LParam);
    default: return DefWindowProcA(FHandle, Msg, WParam, LParam);
    }
}

LRESULT TControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Cast through short so coordinates left of or above the window stay negative: 0xFFFB gives
    // -5.
    const int x = static_cast<short>(LOWORD(LParam));
    const int y = static_cast<short>(HIWORD(LParam));
    switch (Msg) {
    case WM_COMMAND:
        // A nonzero LParam is a control's window, whose notification goes back to that control; a
        // zero LParam with high word 0 is a menu command, matched to its TMenuItem by id.
        if (LParam) {
            if (TControl* child = FromHandle(reinterpret_cast<HWND>(LParam)))
                if (child->CommandNotification(HIWORD(WParam)))
                    return 0;
        } else if (HIWORD(WParam) == 0) {
            if (TMenuItem* item = TMenuItem::FromCommand(LOWORD(WParam))) {
                item->Click();
                return 0;
            }
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(LParam);
        LRESULT result = 0;
        // The child that sent the notification handles it and its result is returned.
        if (TControl* child = FromHandle(header->hwndFrom))
            if (child->Notification(header, result))
                return result;
        break;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(LParam);
        // A WParam of 0 means a menu item, which is not sent to any control.
        if (WParam)
            if (TControl* child = FromHandle(item->hwndItem))
                if (child->DrawItem(item))
                    return TRUE;
        break;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
        if (WParam) {
            // The measure structure has no window handle, so the child is found by the id
            // CreateWnd gave it, or by gCreating while it is still being made.
            TControl* child = FromHandle(GetDlgItem(FHandle, static_cast<int>(item->CtlID)));
            if (!child)
                child = gCreating;
            if (child && child->MeasureItem(item))
                return TRUE;
        }
        break;
    }
    case WM_ERASEBKGND:
        // Windows of our own classes have no class brush: without this, what no child covers
        // keeps whatever was on the screen before.
        if (!FDefWndProc && FDefKind != dkFrame) {
            FillBackground(reinterpret_cast<HDC>(WParam));
            return 1;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        // The child chooses the brush; text is drawn with a transparent background over it.
        if (TControl* child = FromHandle(reinterpret_cast<HWND>(LParam))) {
            auto dc = reinterpret_cast<HDC>(WParam);
            if (HBRUSH b = child->ControlBrush(dc)) {
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<LRESULT>(b);
            }
        }
        break;
    // Keeps the fields in step when the window is moved by the user or the system.
    case WM_MOVE: UpdateBoundsFromWindow(); break;
    case WM_SIZE: {
        // The frame of an MDI client sizes the client itself (Realign), not through the default.
        const LRESULT r = FDefKind == dkFrame ? 0 : DefaultHandler(Msg, WParam, LParam);
        // Fields are updated first, then children laid out, then the Resized hook and OnResize run
        // against the new size.
        UpdateBoundsFromWindow();
        Realign();
        Resized();
        if (OnResize)
            OnResize(this);
        return r;
    }
    case WM_SETCURSOR:
        // Over this window's client area a screen-wide cursor overrides the control's, and with
        // both crDefault the default handling sets the class cursor; elsewhere only a screen-wide
        // cursor is applied.
        if (LOWORD(LParam) == HTCLIENT && reinterpret_cast<HWND>(WParam) == FHandle) {
            TCursor c = Screen->Cursor() != crDefault ? Screen->Cursor() : FCursor;
            if (c != crDefault) {
                ::SetCursor(Screen->Cursors(c));
                return TRUE;
            }
        } else if (Screen->Cursor() != crDefault) {
            ::SetCursor(Screen->Cursors(Screen->Cursor()));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(this, win32::mouseButtonOf(Msg), win32::mouseShiftState(WParam), x, y);
        break;
    case WM_MOUSEMOVE:
        if (OnMouseMove)
            OnMouseMove(this, win32::mouseShiftState(WParam), x, y);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(this, win32::mouseButtonOf(Msg), win32::mouseShiftState(WParam), x, y);
        break;
    case WM_LBUTTONDBLCLK:
        if (OnDblClick)
            OnDblClick(this);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(WParam);
        if (DoKeyDown(key, win32::keyboardShiftState()))
            return 0;
        // A key the handler changed is passed on to the default handling.
        WParam = key;
        break;
    }
    case WM_CHAR:
        if (OnKeyPress) {
            char key = static_cast<char>(WParam);
            OnKeyPress(this, key);
            // A key set to 0 is swallowed; others pass through unsigned char so codes above 127
            // are not sign-extended.
            if (key == 0)
                return 0;
            WParam = static_cast<unsigned char>(key);
        }
        break;
    case WM_NCDESTROY: {
        // The default handling runs first; after this last message FHandle is null, so the
        // destructor does not destroy the window again.
        const LRESULT r = DefaultHandler(Msg, WParam, LParam);
        Detach();
        return r;
    }
    // Deletes the object from inside its own message handler; nothing after this may use members.
    case CM_RELEASE: delete this; return 0;
    default: break;
    }
    return DefaultHandler(Msg, WParam, LParam);
}

// ---- TCustomControl ----------------------------------------------------------------------------

void TCustomControl::Paint(HDC dc, const RECT& Dirty)
{
    (void)dc;
    (void)Dirty;
}

LRESULT TCustomControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    // The background is filled in the off-screen bitmap during WM_PAINT, so the erase is skipped
    // to avoid flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        // A Paint that raises still ends the paint (else WM_PAINT would come back at once, error
        // box after error box) and frees its memory DC.
        const win32::PaintScope paint(FHandle);
        HDC dc = paint.dc();
        const PAINTSTRUCT& ps = paint.paint();
        RECT client;
        GetClientRect(FHandle, &client);
        // A zero-sized client draws nothing, but the paint scope still ends the paint.
        if (client.right > 0 && client.bottom > 0) {
            // Paint draws into an off-screen bitmap and only the dirty rectangle is copied to the
            // screen, which is also what Paint gets as Dirty.
            const win32::MemoryDC memDc(dc);
            HDC mem = memDc.get();
            win32::Bitmap bmp(CreateCompatibleBitmap(dc, client.right, client.bottom));
            {
                // The inner block deselects font and bitmap before the bitmap and memory DC are
                // destroyed.
                win32::SelectedObject selBmp(mem, bmp.get());
                FillBackground(mem);
                win32::SelectedObject selFont(mem, EffectiveFont());
                SetBkMode(mem, TRANSPARENT);
                Paint(mem, ps.rcPaint);
                BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                       ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
            }
        }
        return 0;
    }
    default: return TControl::WndProc(Msg, WParam, LParam);
    }
}

// ---- TImageList --------------------------------------------------------------------------------

TImageList::TImageList(TComponent* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner), FWidth(AWidth), FHeight(AHeight)
{
}

// pixels must hold w*h values, as AddPixels builds them; they are copied as top-down rows.
static win32::Bitmap MakeDib(int w, int h, const std::vector<uint32_t>& pixels)
{
    void* bits = nullptr;
    win32::Bitmap bmp(win32::createTopDownDib32(w, h, &bits));
    if (!bmp)
        throw EOutOfMemory();
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
    return bmp;
}

int TImageList::AddPixels(const uint32_t* Pixels)
{
    // Pixels must point to at least FWidth*FHeight values, read as top-down rows.
    const size_t n = CheckedArea(FWidth, FHeight, sizeof(uint32_t));
    std::vector<uint32_t> normal(n), grey(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = Pixels[i];
        const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Colour is premultiplied by alpha, as AlphaBlend with AC_SRC_ALPHA takes it: 0x80FF0000
        // gives 0x80800000.
        normal[i] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        // The greyed copy uses weighted brightness and 45% of the alpha, premultiplied: opaque
        // white gives l 255, fa 114, lp 114, so 0x72727272.
        const uint32_t l = (r * 30 + g * 59 + b * 11) / 100;
        const uint32_t fa = a * 45 / 100;
        const uint32_t lp = l * fa / 255;
        grey[i] = (fa << 24) | (lp << 16) | (lp << 8) | lp;
    }
    FImages.push_back(MakeDib(FWidth, FHeight, normal));
    FDisabled.push_back(MakeDib(FWidth, FHeight, grey));
    // Both lists grow together, so one index names the normal and disabled copy.
    return Count() - 1;
}

void TImageList::Draw(HDC dc, int X, int Y, int Index, bool Enabled) const
{
    // An index out of range draws nothing.
    if (Index < 0 || Index >= Count())
        return;
    HBITMAP bmp = (Enabled ? FImages : FDisabled)[static_cast<size_t>(Index)].get();
    const win32::MemoryDC mem(dc);
    const win32::SelectedObject sel(mem.get(), bmp);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Blends per pixel by the premultiplied alpha, at full constant opacity.
    AlphaBlend(dc, X, Y, FWidth, FHeight, mem.get(), 0, 0, FWidth, FHeight, bf);
}
