#include "vcl/Forms.h"
#include "vcl/ActnList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

HINSTANCE VclInstance();
void VclRegisterClass(const char* Name, UINT Style);

TApplication* Application = new TApplication;
TScreen* Screen = new TScreen;

namespace {
constexpr const char* FormClass = "OrvVclForm";
constexpr const char* MDIChildClass = "OrvVclMDIChild";
}  // namespace

// ---- TForm -------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TControl(AOwner)
{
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
    if (Application && Application->MainForm() == this)
        Application->SetMainForm(nullptr);
    TForm::DestroyWnd();
}

TForm* TForm::MDIFrame()
{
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
    case bsNone: style |= WS_POPUP; icons = 0; break;
    case bsSingle: style |= WS_CAPTION; break;
    case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        ex |= WS_EX_DLGMODALFRAME;
        icons &= biSystemMenu;
        break;
    case bsToolWindow: style |= WS_CAPTION; ex |= WS_EX_TOOLWINDOW; icons &= biSystemMenu; break;
    case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; ex |= WS_EX_TOOLWINDOW; icons &= biSystemMenu; break;
    }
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
    if (!Params.WndParent && Application->MainForm() && Application->MainForm() != this &&
        Application->MainForm()->HandleAllocated())
        Params.WndParent = Application->MainForm()->FHandle;
    if (FPosition == poDefault) {
        Params.X = Params.Y = Params.Width = Params.Height = CW_USEDEFAULT;
    } else if (FPosition == poDefaultPosOnly) {
        Params.X = Params.Y = CW_USEDEFAULT;
    }
    if (FFormStyle == fsMDIChild) {
        Params.Style = (style | WS_CHILD | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW) & ~(WS_POPUP | DS_MODALFRAME);
        Params.ExStyle = (ex | WS_EX_MDICHILD) & ~WS_EX_TOPMOST;
        if (FVisible)
            Params.Style |= WS_VISIBLE;
        TForm* frame = MDIFrame();
        if (!frame)
            throw Exception("Cannot create form. No MDI forms are currently active");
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
        if (frame)
            frame->HandleNeeded();
    } else if (FFormStyle == fsMDIForm) {
        FDefKind = dkFrame;
    }
    TControl::CreateWnd();
    if (FFormStyle == fsMDIForm && !FClientHandle) {
        CLIENTCREATESTRUCT ccs{};
        ccs.hWindowMenu = nullptr;
        ccs.idFirstChild = 0xFF00;
        FClientHandle = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                        WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
                                        0, 0, 0, 0, FHandle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xCAC)),
                                        VclInstance(), &ccs);
        if (!FClientHandle)
            throw Exception("Cannot create the MDI client window");
        FFrameClient = FClientHandle;
        Realign();
    }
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
        SetWindowLongPtrA(FHandle, GWL_STYLE, static_cast<LONG_PTR>(p.Style | (FVisible ? WS_VISIBLE : 0)));
        SetWindowLongPtrA(FHandle, GWL_EXSTYLE, static_cast<LONG_PTR>(p.ExStyle));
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
    if (!FHandle || !FVisible)
        return;
    ShowWindow(FHandle, v == wsMaximized ? SW_MAXIMIZE : v == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TForm::SetRestoredBounds(const TRect& R)
{
    if (!FHandle) {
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

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

TRect TForm::ClientRect()
{
    if (FHandle)
        return TControl::ClientRect();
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
    RECT r{0, 0, AWidth + 2 * BorderWidth(), AHeight + 2 * BorderWidth()};
    AdjustWindowRectEx(&r, p.Style & ~WS_CHILD, FALSE, p.ExStyle);
    SetBounds(FLeft, FTop, r.right - r.left, r.bottom - r.top);
}

void TForm::SetCaption(const std::string& v)
{
    TControl::SetCaption(v);
}

void TForm::PlaceForShow()
{
    auto centreOver = [this](const RECT& area) {
        SetBounds(area.left + (area.right - area.left - FWidth) / 2, area.top + (area.bottom - area.top - FHeight) / 2, FWidth,
                  FHeight);
    };
    TForm* over = nullptr;
    switch (FPosition) {
    case poScreenCenter: {
        RECT screen{0, 0, Screen->Width(), Screen->Height()};
        centreOver(screen);
        return;
    }
    case poOwnerFormCenter: over = dynamic_cast<TForm*>(Owner()); [[fallthrough]];
    case poMainFormCenter:
        if (!over || !over->HandleAllocated())
            over = Application->MainForm();
        if (over && over != this && over->HandleAllocated()) {
            RECT r;
            GetWindowRect(over->FHandle, &r);
            centreOver(r);
        } else {
            RECT screen{0, 0, Screen->Width(), Screen->Height()};
            centreOver(screen);
        }
        return;
    default:
        return;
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

namespace {

// The windows a modal form disables while it shows.
struct TDisabledWindows {
    HWND Self;
    std::vector<HWND> Windows;
};

BOOL CALLBACK DisableThreadWindow(HWND Wnd, LPARAM Param)
{
    auto* d = reinterpret_cast<TDisabledWindows*>(Param);
    if (Wnd != d->Self && IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) {
        EnableWindow(Wnd, FALSE);
        d->Windows.push_back(Wnd);
    }
    return TRUE;
}

}  // namespace

TModalResult TForm::ShowModal()
{
    if (FVisible && FHandle && IsWindowVisible(FHandle))
        throw Exception("Cannot make a visible window modal");
    HandleNeeded();
    TDisabledWindows disabled{FHandle, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableThreadWindow, reinterpret_cast<LPARAM>(&disabled));
    auto restore = [&disabled] {
        for (HWND w : disabled.Windows)
            if (IsWindow(w))
                EnableWindow(w, TRUE);
    };
    FModal = true;
    FModalResult = mrNone;
    try {
        Show();
        SetActiveWindow(FHandle);
        while (FModalResult == mrNone) {
            if (!Application->HandleMessage()) {
                PostQuitMessage(0);
                if (FModalResult == mrNone)
                    FModalResult = mrCancel;
                break;
            }
            if (FModalResult == mrNone && (!FHandle || !IsWindowVisible(FHandle)))
                FModalResult = mrCancel;
        }
    } catch (...) {
        restore();
        FModal = false;
        Hide();
        throw;
    }
    restore();
    FModal = false;
    Hide();
    return FModalResult;
}

bool TForm::CloseQuery()
{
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
    TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (FModal) {
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
        return;
    }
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
    if (FHandle)
        PostMessageA(FHandle, CM_RELEASE, 0, 0);
    else
        delete this;
}

TForm* TForm::ActiveMDIChild()
{
    if (!FClientHandle)
        return nullptr;
    auto wnd = reinterpret_cast<HWND>(SendMessageA(FClientHandle, WM_MDIGETACTIVE, 0, 0));
    return dynamic_cast<TForm*>(FromHandle(wnd));
}

int TForm::MDIChildCount()
{
    int n = 0;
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
        MoveWindow(FClientHandle, Rect.Left + o.x, Rect.Top + o.y, std::max(0, Rect.Width()), std::max(0, Rect.Height()),
                   TRUE);
    }
}

bool TForm::DoKeyDown(WORD& Key, TShiftState Shift)
{
    return TControl::DoKeyDown(Key, Shift);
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
    if (FDefKind == dkMDIChild && (Msg == WM_SIZE || Msg == WM_MDIACTIVATE || Msg == WM_DESTROY))
        if (TForm* frame = MDIFrame(); frame && frame->HandleAllocated())
            PostMessageA(frame->FHandle, CM_MDICHILDCHANGED, 0, 0);
    switch (Msg) {
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ACTIVATE:
        if (FDefKind != dkMDIChild) {
            const LRESULT r = DefaultHandler(Msg, WParam, LParam);
            DoActivate(LOWORD(WParam) != WA_INACTIVE);
            return r;
        }
        break;
    case WM_MDIACTIVATE: {
        const LRESULT r = DefaultHandler(Msg, WParam, LParam);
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
        auto* info = reinterpret_cast<MINMAXINFO*>(LParam);
        if (MinWidth > 0)
            info->ptMinTrackSize.x = MinWidth;
        if (MinHeight > 0)
            info->ptMinTrackSize.y = MinHeight;
        return r;
    }
    case WM_MOUSEWHEEL: {
        const short delta = static_cast<short>(HIWORD(WParam));
        bool handled = false;
        TPoint pos{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
        TShiftState shift = KeyboardShiftState();
        if (delta > 0 && OnMouseWheelUp)
            OnMouseWheelUp(this, shift, pos, handled);
        else if (delta < 0 && OnMouseWheelDown)
            OnMouseWheelDown(this, shift, pos, handled);
        if (handled)
            return 0;
        break;
    }
    default:
        break;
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
    if (Index > 0) {
        auto it = FCursors.find(Index);
        if (it != FCursors.end() && it->second)
            return it->second;
        return LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    }
    LPCSTR id = reinterpret_cast<LPCSTR>(IDC_ARROW);
    switch (Index) {
    case crHourGlass: id = reinterpret_cast<LPCSTR>(IDC_WAIT); break;
    case crSizeAll: id = reinterpret_cast<LPCSTR>(IDC_SIZEALL); break;
    case crHandPoint: id = reinterpret_cast<LPCSTR>(IDC_HAND); break;
    case crCross: id = reinterpret_cast<LPCSTR>(IDC_CROSS); break;
    case crIBeam: id = reinterpret_cast<LPCSTR>(IDC_IBEAM); break;
    default: break;
    }
    return LoadCursorA(nullptr, id);
}

TRect TScreen::WorkAreaRect() const
{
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

// ---- TApplication ------------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

HINSTANCE TApplication::Instance() const
{
    return VclInstance();
}

static std::string SafeTitle()
{
    return Application && !Application->Title().empty() ? Application->Title() : std::string("Error");
}

static LONG WINAPI LastChanceFilter(EXCEPTION_POINTERS* Info)
{
    const EXCEPTION_RECORD* rec = Info ? Info->ExceptionRecord : nullptr;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The program met a fault it could not handle and must close.\r\n\r\nException %08lX at address %p.",
                  rec ? static_cast<unsigned long>(rec->ExceptionCode) : 0ul, rec ? rec->ExceptionAddress : nullptr);
    MessageBoxA(nullptr, text, SafeTitle().c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return EXCEPTION_EXECUTE_HANDLER;
}

static void LastChanceTerminate()
{
    std::string message = "The program met an error it could not handle and must close.";
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            message += "\r\n\r\n";
            message += x.what();
        } catch (...) {
        }
    }
    MessageBoxA(nullptr, message.c_str(), SafeTitle().c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    std::_Exit(3);
}

void TApplication::Initialize()
{
    SetUnhandledExceptionFilter(LastChanceFilter);
    std::set_terminate(LastChanceTerminate);
    std::vector<std::string> all = SplitCommandLine(GetCommandLineA());
    Arguments.assign(all.size() > 1 ? all.begin() + 1 : all.end(), all.end());
}

void TApplication::SetTitle(const std::string& v)
{
    FTitle = v;
}

std::string TApplication::ParamStr(int Index) const
{
    if (Index == 0) {
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        return std::string(path, n);
    }
    if (Index < 1 || Index > ParamCount())
        return "";
    return Arguments[static_cast<size_t>(Index - 1)];
}

void TApplication::Run()
{
    if (FMainForm)
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

bool TApplication::HandleMessage()
{
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        FTerminated = true;
        return false;
    }
    ProcessMessage(msg);
    return true;
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        ProcessMessage(msg);
    }
}

void ProcessPaintMessages()
{
    // A window that never validates its area would keep the loop going for ever; stop after a bound.
    for (int count = 0; count < 10000; ++count) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE))
            return;
        const BOOL got = GetMessageA(&msg, nullptr, WM_PAINT, WM_PAINT);
        if (got == -1)
            return;
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessageA(&msg);
    }
}

bool TApplication::ProcessMessage(MSG& Msg)
{
    try {
        if (IsShortCut(Msg))
            return true;
        if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) {
            TControl* target = TControl::FromHandle(Msg.hwnd);
            TForm* form = target ? target->ParentForm() : nullptr;
            if (form && form != target && form->KeyPreview) {
                WORD key = static_cast<WORD>(Msg.wParam);
                if (form->DoKeyDown(key, KeyboardShiftState()))
                    return true;
                Msg.wParam = key;
            }
        }
        if (FMainForm && FMainForm->ClientHandle() && TranslateMDISysAccel(FMainForm->ClientHandle(), &Msg))
            return true;
    } catch (...) {
        HandleException(this);
        return true;
    }
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
    return true;
}

bool TApplication::IsShortCut(const MSG& Msg)
{
    if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN)
        return false;
    if (!FMainForm || !FMainForm->HandleAllocated())
        return false;
    // Keys reach the window that has the focus: the main window or one of its child windows when
    // it is the active one; a modal form disables it, other forms are windows of their own.
    HWND main = FMainForm->Handle();
    if (GetAncestor(Msg.hwnd, GA_ROOT) != main || !IsWindowEnabled(main))
        return false;
    return FMainForm->IsShortCut(ShortCut(static_cast<WORD>(Msg.wParam), KeyboardShiftState()));
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject* Sender)
{
    try {
        throw;
    } catch (const EAbort&) {
        // a silent cancel
    } catch (const std::bad_alloc&) {
        const EOutOfMemory e;  // the class library's own words for a failed allocation
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (const std::exception& e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (...) {
        Exception e("Unknown exception");
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    }
}

void TApplication::ShowException(const std::exception& E)
{
    std::string text = E.what();
    if (!text.empty() && text.back() != '.')
        text += '.';
    HWND owner = GetActiveWindow();
    if (!owner && FMainForm && FMainForm->HandleAllocated())
        owner = FMainForm->Handle();
    MessageBoxA(owner, text.c_str(), SafeTitle().c_str(), MB_OK | MB_ICONSTOP);
}

std::vector<std::string> SplitCommandLine(const char* CommandLine)
{
    std::vector<std::string> args;
    const char* p = CommandLine ? CommandLine : "";
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t slashes = 0;
                while (*p == '\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (*p == '"') {
                quoted = !quoted;
                ++p;
            } else {
                arg += *p++;
            }
        }
        args.push_back(arg);
    }
    return args;
}
