/*
 * Shows and hides the ribbon's key-tip badges and turns a typed letter into a button click. Show
 * gathers the buttons through Buttons, makes one TAdvKeyTipBadge per button, moves the focus to
 * the pager and installs a thread message hook. Docked buttons come from walking the active page,
 * and floating ones from enumerating the thread's top-level windows. The pager forwards its key
 * messages to KeyDown and Char. Hide, reached from these, from the hook or from the owners, undoes
 * what Show set up, and a window property on the ribbon's top-level window lets the static hook
 * find the instance.
 */
#include "tms/AdvKeyTips.h"
#include "tms/AdvToolBar.h"
#include "tms/AdvToolBarFloat.h"
#include "win32/WinHandles.h"

#include <algorithm>
#include <cctype>

namespace {

// Set on the ribbon's top-level window while its badges show: the click hook finds them through it.
constexpr const char* KeyTipsProp = "OrvRibbonKeyTips";

constexpr COLORREF BadgeBack = RGB(250, 250, 250);
constexpr COLORREF BadgeFrame = RGB(90, 90, 90);
constexpr COLORREF BadgeText = RGB(20, 20, 20);
constexpr COLORREF BadgeTextDisabled = RGB(150, 150, 150);

// A control counts as shown only if it has a window handle that is visible along with all its
// ancestors; a control with no handle counts as hidden.
bool Shown(TControl* c)
{
    return c->HandleAllocated() && IsWindowVisible(c->Handle());
}

// Appends every shown glow button with a non-empty key tip, depth first in control order; the
// whole subtree of a hidden control is skipped.
void CollectButtons(TControl* Parent, std::vector<TAdvGlowButton*>& Out)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->Controls(i);
        if (!Shown(c))
            continue;
        if (auto* b = dynamic_cast<TAdvGlowButton*>(c); b && !b->KeyTip.empty())
            Out.push_back(b);
        CollectButtons(c, Out);
    }
}

struct TFloatingSearch {
    TControl* Page;
    std::vector<TAdvToolBar*> Bars;
};

// Keeps a window only if it is a visible floating tool-bar form whose bar is floating and docks on
// the searched page; returning TRUE lets the enumeration visit every window.
BOOL CALLBACK FindFloatingBar(HWND Wnd, LPARAM Param)
{
    auto* search = reinterpret_cast<TFloatingSearch*>(Param);
    if (auto* form = dynamic_cast<TAdvFloatingToolBarForm*>(TControl::FromHandle(Wnd)))
        if (IsWindowVisible(Wnd) && form->Bar()->Floating() && form->Bar()->DockSite() == search->Page)
            search->Bars.push_back(form->Bar());
    return TRUE;
}

// Goes through unsigned char because a negative char passed to toupper is undefined; this lets key
// tips match letters in either case.
char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

// ---- TAdvKeyTipBadge ---------------------------------------------------------------------------

TAdvKeyTipBadge::TAdvKeyTipBadge(TAdvGlowButton* AButton)
    : TCustomControl(nullptr), FButton(AButton), FHost(GetAncestor(AButton->Handle(), GA_ROOT))
{
    SetCaption(AButton->KeyTip);
    SetColor(static_cast<TColor>(BadgeBack));
    LOGFONTA lf{};
    GetObjectA(AButton->EffectiveFont(), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    FBold.reset(CreateFontIndirectA(&lf));
}

void TAdvKeyTipBadge::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;  // shown by ShowOverButton
    Params.ExStyle = 0;
    Params.WndParent = FHost;
}

void TAdvKeyTipBadge::ShowOverButton()
{
    SIZE text{};
    {
        const win32::WindowDC screen(nullptr);
        const win32::SelectedObject sel(screen.get(), FBold.get());
        GetTextExtentPoint32A(screen.get(), FCaption.c_str(), static_cast<int>(FCaption.size()), &text);
    }
    // Pads the text by 4 at each side and 2 above and below, with a minimum width of 16: a 7 x 13
    // letter gives a 16 x 17 badge.
    const int w = std::max<int>(text.cx + 8, 16);
    const int h = text.cy + 4;
    RECT b;
    GetWindowRect(FButton->Handle(), &b);
    MapWindowPoints(nullptr, FHost, reinterpret_cast<POINT*>(&b), 2);
    FVisible = true;
    // Centres the badge on the button: a button from 100 to 156 with w 16 gives FLeft 120, so the
    // badge spans 120 to 136 around the middle at 128.
    FLeft = (b.left + b.right - w) / 2;
    FTop = b.bottom - 4;  // below the caption, over the edge, so both stay readable
    FWidth = w;
    FHeight = h;
    // The window is created only after the bounds are set; HWND_TOP then raises it above the
    // host's other children.
    HandleNeeded();
    SetWindowPos(FHandle, HWND_TOP, FLeft, FTop, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TAdvKeyTipBadge::Paint(HDC dc, const RECT& Dirty)
{
    (void)Dirty;
    RECT r{0, 0, FWidth, FHeight};
    win32::Pen pen(CreatePen(PS_SOLID, 1, BadgeFrame));
    win32::Brush back(CreateSolidBrush(BadgeBack));
    {
        win32::SelectedObject sp(dc, pen.get());
        win32::SelectedObject sb(dc, back.get());
        RoundRect(dc, 0, 0, FWidth, FHeight, 4, 4);
    }
    win32::SelectedObject sf(dc, FBold.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, FButton->Enabled() ? BadgeText : BadgeTextDisabled);
    DrawTextA(dc, FCaption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT TAdvKeyTipBadge::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_NCHITTEST)  // a click on a badge reaches the button below it
        return HTTRANSPARENT;
    return TCustomControl::WndProc(Msg, WParam, LParam);
}

// ---- TAdvKeyTips -------------------------------------------------------------------------------

TAdvKeyTips::~TAdvKeyTips()
{
    Hide(false);
}

std::vector<TAdvGlowButton*> TAdvKeyTips::Buttons() const
{
    std::vector<TAdvGlowButton*> out;
    TAdvPage* page = FPager->ActivePage();
    // There is nothing to badge while the ribbon is collapsed or the pager or page is hidden.
    // Docked buttons come first, then those of floating bars.
    if (!page || FPager->Collapsed() || !Shown(FPager) || !Shown(page))
        return out;
    CollectButtons(page, out);
    TFloatingSearch search{page, {}};
    // Floating bars live in top-level windows of this thread, not under the page, so they are
    // found by enumerating the thread's windows.
    EnumThreadWindows(GetCurrentThreadId(), FindFloatingBar, reinterpret_cast<LPARAM>(&search));
    for (TAdvToolBar* bar : search.Bars)
        CollectButtons(bar, out);
    return out;
}

std::vector<TAdvKeyTipBadge*> TAdvKeyTips::Badges() const
{
    std::vector<TAdvKeyTipBadge*> out;
    for (const auto& b : FBadges)
        out.push_back(b.get());
    return out;
}

bool TAdvKeyTips::Show()
{
    if (FShowing)
        return true;
    const std::vector<TAdvGlowButton*> buttons = Buttons();
    if (buttons.empty())
        return false;
    FRoot = GetAncestor(FPager->Handle(), GA_ROOT);
    FShowing = true;
    FSavedFocus = GetFocus();
    // The pager takes the focus so that the letters typed next arrive there as WM_CHAR and reach
    // Char.
    FPager->SetFocus();
    for (TAdvGlowButton* b : buttons) {
        FBadges.push_back(std::make_unique<TAdvKeyTipBadge>(b));
        FBadges.back()->ShowOverButton();
    }
    // The property lets the static ClickHook find this instance; the hook watches only this
    // thread's messages.
    SetPropA(FRoot, KeyTipsProp, this);
    FHook = SetWindowsHookExA(WH_GETMESSAGE, ClickHook, nullptr, GetCurrentThreadId());
    return true;
}

void TAdvKeyTips::Hide(bool RestoreFocus)
{
    if (!FShowing)
        return;
    FShowing = false;
    if (FHook)
        UnhookWindowsHookEx(FHook);
    FHook = nullptr;
    if (FRoot && GetPropA(FRoot, KeyTipsProp) == this)
        RemovePropA(FRoot, KeyTipsProp);
    FBadges.clear();
    const HWND pager = FPager->HandleAllocated() ? FPager->Handle() : nullptr;
    // Focus moves only if the pager still holds it. The saved window gets it back only if it still
    // exists under the same top-level window and is visible and enabled; otherwise the top-level
    // window takes it.
    if (RestoreFocus && pager && GetFocus() == pager) {
        const bool back = FSavedFocus && IsWindow(FSavedFocus) && GetAncestor(FSavedFocus, GA_ROOT) == FRoot &&
                          IsWindowVisible(FSavedFocus) && IsWindowEnabled(FSavedFocus);
        SetFocus(back ? FSavedFocus : FRoot);
    }
    FSavedFocus = nullptr;
    FRoot = nullptr;
}

bool TAdvKeyTips::KeyDown(WORD Key)
{
    if (Key != VK_ESCAPE)
        return false;
    Hide(true);
    return true;
}

bool TAdvKeyTips::Char(char Key)
{
    for (const auto& badge : FBadges) {
        TAdvGlowButton* b = badge->Button();
        // Only a one-character key tip can match, compared without regard to case; a badge with a
        // longer tip never matches a key.
        if (b->KeyTip.size() != 1 || Upper(b->KeyTip[0]) != Upper(Key))
            continue;
        if (!b->Enabled()) {
            MessageBeep(MB_OK);
            return true;
        }
        // Hidden first: the command may open a menu or a modal window.
        Hide(true);
        b->Click();
        return true;
    }
    MessageBeep(MB_OK);  // a letter that no badge shows: the badges stay
    return true;
}

LRESULT CALLBACK TAdvKeyTips::ClickHook(int Code, WPARAM WParam, LPARAM LParam)
{
    // Acts only on messages being taken off the queue, so a peek that leaves a click queued does
    // not hide the badges.
    if (Code == HC_ACTION && WParam == PM_REMOVE) {
        const auto* msg = reinterpret_cast<const MSG*>(LParam);
        switch (msg->message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            // The ribbon's window (badges included), or a window it owns (a floating tool bar).
            for (HWND w = msg->hwnd ? GetAncestor(msg->hwnd, GA_ROOT) : nullptr; w; w = GetWindow(w, GW_OWNER))
                if (auto* tips = static_cast<TAdvKeyTips*>(GetPropA(w, KeyTipsProp))) {
                    tips->Hide(true);
                    break;
                }
            break;
        default: break;
        }
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}
