/*
 * Draws the ribbon and handles its mouse input. The pager keeps its pages in a list, shows only
 * the active one inside PageRect, and paints the caption strip, the tab row and, over a maximised
 * MDI child, that child's minimise, restore and close buttons. A click on a tab switches the page,
 * and a click on an MDI button posts the matching system command to the child. The form class
 * turns a lone Alt or F10 into showing or hiding the pager's key tips. Glow buttons track hot and
 * pressed states, take caption, hint and enabled state from an action, and run OnClick or the
 * action on click. The menu button also pops up its menu, and the shape button is clipped to an
 * ellipse.
 */
#include "tms/AdvToolBar.h"
#include "win32/WinHandles.h"

#include <algorithm>

namespace {

constexpr COLORREF CaptionTop = RGB(222, 232, 245);
constexpr COLORREF CaptionBottom = RGB(196, 214, 238);
constexpr COLORREF TabRowColor = RGB(191, 210, 235);
constexpr COLORREF PageTop = RGB(236, 243, 251);
constexpr COLORREF PageBottom = RGB(214, 227, 244);
constexpr COLORREF FrameColor = RGB(141, 170, 208);
constexpr COLORREF TextColor = RGB(21, 66, 139);

// Draws one horizontal line per row, mixing the two colours by t from 0 up to 254. For a 27-row
// strip, row 13 gets t = 13 * 255 / 27 = 122, near halfway. h is at least 1 so an empty rectangle
// never divides by zero.
void FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom)
{
    const int h = std::max<int>(1, r.bottom - r.top);
    for (int y = 0; y < h; ++y) {
        const int t = y * 255 / h;
        auto mix = [t](int a, int b) { return a + (b - a) * t / 255; };
        const win32::Pen pen(
            CreatePen(PS_SOLID, 1,
                      RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                          mix(GetBValue(top), GetBValue(bottom)))));
        const win32::SelectedObject selected(dc, pen.get());
        MoveToEx(dc, r.left, r.top + y, nullptr);
        LineTo(dc, r.right, r.top + y);
    }
}

// The null brush leaves the inside untouched, so only the rounded outline is drawn over what is
// already there.
void RoundFrame(HDC dc, const RECT& r, COLORREF color, int radius)
{
    win32::Pen pen(CreatePen(PS_SOLID, 1, color));
    win32::SelectedObject sp(dc, pen.get());
    win32::SelectedObject sb(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
}

void DrawCentred(HDC dc, const std::string& text, RECT r, COLORREF color, UINT extra = 0)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    // DT_HIDEPREFIX drops the underline of an ampersand mnemonic, and DT_END_ELLIPSIS shortens
    // text that is too wide; extra adds flags such as DT_VCENTER, which works because
    // DT_SINGLELINE is always set.
    DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_SINGLELINE | DT_HIDEPREFIX | DT_END_ELLIPSIS | extra);
}

}  // namespace

// ---- TAdvToolBarForm ---------------------------------------------------------------------------

TAdvToolBarPager* TAdvToolBarForm::Pager() const
{
    // Only direct children of the form are searched; the first pager found is returned.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* pager = dynamic_cast<TAdvToolBarPager*>(Controls(i)))
            return pager;
    return nullptr;
}

LRESULT TAdvToolBarForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Alt or F10 pressed and released alone: the default would open the system menu.
    if (Msg == WM_SYSCOMMAND && (WParam & 0xFFF0) == SC_KEYMENU && LParam == 0) {
        if (TAdvToolBarPager* pager = Pager()) {
            if (pager->KeyTips().Showing()) {
                pager->KeyTips().Hide(true);
                return 0;
            }
            // If Show finds no button with a key tip, the message goes on to the default handling
            // and the usual menu behaviour stays.
            if (pager->KeyTips().Show())
                return 0;
        }
    }
    return TForm::WndProc(Msg, WParam, LParam);
}

// ---- TAdvToolBarPager --------------------------------------------------------------------------

TAdvToolBarPager::TAdvToolBarPager(TComponent* AOwner) : TCustomControl(AOwner)
{
    FHeight = 122;
    SetColor(static_cast<TColor>(TabRowColor));
}

TAdvToolBarPager::~TAdvToolBarPager()
{
    // Hides while the pager is still whole; the key tips' own destructor then finds nothing
    // showing and returns at once.
    FKeyTips.Hide(false);
}

void TAdvToolBarPager::AddPage(TAdvPage* Page)
{
    FPages.push_back(Page);
    Page->SetParent(this);
    // The first page added becomes active, and only the active page is shown, and only while the
    // pager is expanded.
    if (!FActive)
        FActive = Page;
    Page->SetVisible(Page == FActive && !FCollapsed);
    LayoutPages();
}

void TAdvToolBarPager::SetCaption(const std::string& v)
{
    TCustomControl::SetCaption(v);
    // The caption is painted by the pager itself in the caption strip, so a new caption needs a
    // repaint.
    Invalidate();
}

TRect TAdvToolBarPager::PageRect() const
{
    if (FCollapsed)
        return Rect(0, 0, 0, 0);
    // The page starts below the caption strip and tab row (27 + 24 = 51). With Height 122 it spans
    // 51 to 122, 71 pixels, the height of a tool bar. The max keeps the bottom from going above
    // the top when the pager is short.
    return Rect(0, CaptionHeight + TabHeight, FWidth, std::max(FHeight, CaptionHeight + TabHeight));
}

TRect TAdvToolBarPager::TabRect(int Index)
{
    const int top = FCollapsed ? 0 : CaptionHeight;
    // Tabs sit left to right from TabStart with 2-pixel gaps, each as wide as its caption plus 24,
    // or 60 before the window exists. Captions 30 and 40 wide give tab 0 from 50 to 104 and tab 1
    // from 106 to 170. An index out of range gives an empty rectangle.
    int x = TabStart;
    for (int i = 0; i < PageCount(); ++i) {
        int w = 60;
        if (HandleAllocated()) {
            const win32::WindowDC dc(FHandle);
            const win32::SelectedObject sel(dc.get(), EffectiveFont());
            SIZE sz;
            const std::string& c = FPages[static_cast<size_t>(i)]->Caption();
            GetTextExtentPoint32A(dc.get(), c.c_str(), static_cast<int>(c.size()), &sz);
            w = sz.cx + 24;
        }
        if (i == Index)
            return Rect(x, top + 3, x + w, top + TabHeight);
        x += w + 2;
    }
    return Rect(0, 0, 0, 0);
}

void TAdvToolBarPager::Collapse()
{
    // The badges are hidden first because the buttons they stand over are about to be hidden.
    FKeyTips.Hide(true);
    FCollapsed = true;
    for (TAdvPage* p : FPages)
        p->SetVisible(false);
    Invalidate();
}

void TAdvToolBarPager::Expand()
{
    FCollapsed = false;
    if (FActive)
        FActive->SetVisible(true);
    LayoutPages();
    Invalidate();
}

void TAdvToolBarPager::LayoutPages()
{
    const TRect r = PageRect();
    for (TAdvPage* p : FPages)
        if (!r.IsEmpty())
            p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TAdvToolBarPager::AlignControls(TRect& Rect)
{
    TCustomControl::AlignControls(Rect);
    // Runs after the base alignment so that the pages fill the new page rectangle after a resize.
    LayoutPages();
}

TForm* TAdvToolBarPager::MaximizedChild()
{
    if (!AutoMDIButtons)
        return nullptr;
    TForm* form = ParentForm();
    TForm* child = form ? form->ActiveMDIChild() : nullptr;
    // Null when AutoMDIButtons is off, or when there is no parent form, no active MDI child, or
    // the child is not maximised.
    return child && child->HandleAllocated() && IsZoomed(child->Handle()) ? child : nullptr;
}

RECT TAdvToolBarPager::MDIButtonRect(int Index)
{
    // Minimise, restore, close, from the left; in the caption strip, or the tab row when collapsed.
    const int size = 18;
    const int top = FCollapsed ? 3 : 4;
    // Buttons are 18 square and 20 apart, ending 4 from the right edge. With FWidth 800, index 0
    // gives 738 to 756, index 1 gives 758 to 776 and index 2 gives 778 to 796.
    const int right = FWidth - 4 - (2 - Index) * (size + 2);
    return {right - size, top, right, top + size};
}

void TAdvToolBarPager::Paint(HDC dc, const RECT& Dirty)
{
    (void)Dirty;
    RECT all{0, 0, FWidth, FHeight};
    // The whole control is first filled with the tab-row colour; while collapsed, nothing else is
    // drawn behind the tabs.
    FillRect(dc, &all, win32::Brush(CreateSolidBrush(TabRowColor)).get());
    if (!FCollapsed) {
        RECT cap{0, 0, FWidth, CaptionHeight};
        FillGradient(dc, cap, CaptionTop, CaptionBottom);
        DrawCentred(dc, FCaption, cap, TextColor, DT_VCENTER);
    }
    for (int i = 0; i < PageCount(); ++i) {
        const TRect t = TabRect(i);
        // The rectangle reaches one pixel below the tab, so the frame's bottom edge falls on
        // t.Bottom, which is the line the active tab then paints over.
        RECT r{t.Left, t.Top, t.Right, t.Bottom + 1};
        // No tab is drawn as active while collapsed, even though FActive is kept.
        const bool active = FPages[static_cast<size_t>(i)] == FActive && !FCollapsed;
        FillGradient(dc, r, active ? RGB(250, 252, 255) : TabRowColor, active ? PageTop : TabRowColor);
        RoundFrame(dc, r, FrameColor, 5);
        if (active) {  // open towards the page
            win32::Pen pen(CreatePen(PS_SOLID, 1, PageTop));
            win32::SelectedObject sp(dc, pen.get());
            MoveToEx(dc, r.left + 1, t.Bottom, nullptr);
            // Overdraws the frame's bottom edge in the page colour, leaving the corner pixels, so
            // the active tab opens into the page.
            LineTo(dc, r.right - 1, t.Bottom);
        }
        DrawCentred(dc, FPages[static_cast<size_t>(i)]->Caption(), RECT{t.Left, t.Top, t.Right, t.Bottom}, TextColor,
                    DT_VCENTER);
    }
    if (MaximizedChild()) {
        const UINT kinds[3] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
        for (int i = 0; i < 3; ++i) {
            RECT b = MDIButtonRect(i);
            DrawFrameControl(dc, &b, DFC_CAPTION, kinds[i] | DFCS_FLAT);
        }
    }
}

LRESULT TAdvToolBarPager::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (FKeyTips.Showing()) {
        if (Msg == WM_KEYDOWN && FKeyTips.KeyDown(static_cast<WORD>(WParam)))
            return 0;
        if (Msg == WM_CHAR && FKeyTips.Char(static_cast<char>(WParam)))
            return 0;
        // Losing the focus hides the badges without moving the focus back, since it is already
        // going elsewhere.
        if (Msg == WM_KILLFOCUS)
            FKeyTips.Hide(false);
    }
    if (Msg == WM_LBUTTONDOWN) {
        // Any left click on the pager hides the badges. Focus returns only if the pager still has
        // it.
        FKeyTips.Hide(true);
        // Coordinates go through short so that points left of or above the control stay negative.
        const POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
        if (TForm* child = MaximizedChild()) {
            for (int i = 0; i < 3; ++i) {
                RECT b = MDIButtonRect(i);
                if (PtInRect(&b, pt)) {
                    const WPARAM cmd = i == 0 ? SC_MINIMIZE : i == 1 ? SC_RESTORE : SC_CLOSE;
                    // The command is posted so that the child handles it after this message
                    // returns.
                    PostMessageA(child->Handle(), WM_SYSCOMMAND, cmd, 0);
                    return 0;
                }
            }
        }
        for (int i = 0; i < PageCount(); ++i) {
            const TRect t = TabRect(i);
            // Tab rectangles are half open. While collapsed, a tab click changes FActive but every
            // page stays hidden.
            if (pt.x >= t.Left && pt.x < t.Right && pt.y >= t.Top && pt.y < t.Bottom) {
                FActive = FPages[static_cast<size_t>(i)];
                for (TAdvPage* p : FPages)
                    p->SetVisible(p == FActive && !FCollapsed);
                // The page already has its bounds from LayoutPages, so only visibility and the tab
                // drawing change.
                Invalidate();
            }
        }
    }
    return TCustomControl::WndProc(Msg, WParam, LParam);
}

// ---- TAdvPage ----------------------------------------------------------------------------------

void TAdvPage::Paint(HDC dc, const RECT& Dirty)
{
    (void)Dirty;
    RECT r{0, 0, FWidth, FHeight};
    FillGradient(dc, r, PageTop, PageBottom);
    win32::Pen pen(CreatePen(PS_SOLID, 1, FrameColor));
    win32::SelectedObject sp(dc, pen.get());
    // A frame-coloured line at the top and the bottom; the sides are left open.
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, FWidth, 0);
    MoveToEx(dc, 0, FHeight - 1, nullptr);
    LineTo(dc, FWidth, FHeight - 1);
}

// ---- TAdvToolBar -------------------------------------------------------------------------------

TAdvToolBar::TAdvToolBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FHeight = 71;
    SetColor(static_cast<TColor>(PageTop));
}

void TAdvToolBar::Paint(HDC dc, const RECT& Dirty)
{
    (void)Dirty;
    RECT r{0, 0, FWidth, FHeight};
    FillGradient(dc, r, PageTop, PageBottom);
    // The band is CaptionBandHeight tall at the bottom, inset one pixel so that the frame drawn
    // last stays visible over both gradients.
    RECT band{1, FHeight - CaptionBandHeight - 1, FWidth - 1, FHeight - 1};
    FillGradient(dc, band, RGB(201, 217, 239), RGB(186, 206, 234));
    DrawCentred(dc, FCaption, band, TextColor, DT_VCENTER);
    RoundFrame(dc, RECT{0, 0, FWidth, FHeight}, FrameColor, 6);
}

// ---- TAdvGlowButton ----------------------------------------------------------------------------

TAdvGlowButton::TAdvGlowButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 56;
    FHeight = 56;
    SetColor(static_cast<TColor>(PageTop));
}

TAdvGlowButton::~TAdvGlowButton()
{
    // Unregisters from the action so that it no longer calls ActionChanged on a destroyed button.
    if (FAction)
        FAction->RemoveClient(FActionClient);
}

void TAdvGlowButton::CreateWindowHandleDone()
{
    // The tooltip window is owned by the button. TTF_SUBCLASS lets it see the button's mouse
    // messages, and TTF_IDISHWND makes uId the button's handle. It is registered with empty text,
    // which UpdateToolTip then replaces. If creation fails, FToolTip stays null and tooltip
    // updates do nothing.
    FToolTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!FToolTip)
        return;
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = FHandle;
    ti.uId = reinterpret_cast<UINT_PTR>(FHandle);
    ti.lpszText = const_cast<char*>("");
    SendMessageA(FToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    UpdateToolTip();
}

void TAdvGlowButton::UpdateToolTip()
{
    if (!FToolTip)
        return;
    // Keeps the hint up to the first '|', or the whole hint when there is none: "Save|Saves the
    // file" gives "Save".
    std::string tip = Hint().substr(0, Hint().find('|'));
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = FHandle;
    ti.uId = reinterpret_cast<UINT_PTR>(FHandle);
    ti.lpszText = tip.data();
    SendMessageA(FToolTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    // An empty tip deactivates the tooltip so that no empty bubble appears.
    SendMessageA(FToolTip, TTM_ACTIVATE, tip.empty() ? FALSE : TRUE, 0);
}

void TAdvGlowButton::SetAction(TAction* A)
{
    if (FAction)
        FAction->RemoveClient(FActionClient);
    FAction = A;
    if (!A)
        return;
    // The callback refreshes the hint, tooltip and enabled state later. The caption is copied only
    // here, and the action's image index is taken only when the button has none.
    FActionClient = A->AddClient([this] { ActionChanged(); });
    SetCaption(A->Caption());
    SetHint(A->Hint());
    SetEnabled(A->Enabled());
    UpdateToolTip();
    if (ImageIndex < 0)
        ImageIndex = A->ImageIndex;
}

void TAdvGlowButton::ActionChanged()
{
    SetHint(FAction->Hint());
    UpdateToolTip();
    SetEnabled(FAction->Enabled());
    Invalidate();
}

void TAdvGlowButton::Click()
{
    // OnClick, when set, runs instead of the action.
    if (!Enabled())
        return;
    if (OnClick)
        OnClick(this);
    else if (FAction)
        FAction->Execute();
}

// Draws a caption centred in r; a caption wider than r is drawn in a narrowed font of the same height.
static void DrawFittedCaption(HDC dc, const std::string& text, RECT r, COLORREF color)
{
    std::string shown;
    // Every '&' is removed, which is why DT_NOPREFIX is passed when drawing.
    for (char c : text)
        if (c != '&')
            shown += c;
    SIZE size{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    const int room = r.right - r.left;
    win32::Font narrow;
    if (size.cx > room && size.cx > 0) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        LOGFONTA lf{};
        GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
        // The narrowed width scales the average character width by the room left. For example, an
        // average of 6, room of 54 and text 72 wide give lfWidth 4. The height is kept from the
        // selected font, and the width is never below 1.
        lf.lfWidth = std::max<LONG>(1, tm.tmAveCharWidth * room / size.cx);
        narrow.reset(CreateFontIndirectA(&lf));
    }
    // The narrow font is selected only when one was made, and the previous font is put back before
    // the narrow one is freed.
    HGDIOBJ old = narrow ? SelectObject(dc, narrow.get()) : nullptr;
    DrawCentred(dc, shown, r, color, DT_VCENTER | DT_NOPREFIX);
    if (old)
        SelectObject(dc, old);
}

void TAdvGlowButton::Paint(HDC dc, const RECT& Dirty)
{
    (void)Dirty;
    RECT r{0, 0, FWidth, FHeight};
    if (Enabled() && (FHot || FDown)) {
        FillGradient(dc, r, FDown ? RGB(251, 181, 101) : RGB(255, 244, 204),
                     FDown ? RGB(253, 215, 122) : RGB(255, 214, 120));
        RoundFrame(dc, r, RGB(219, 168, 76), 6);
    }
    if (Images)
        Images->Draw(dc, (FWidth - Images->ImageWidth()) / 2, 3, ImageIndex, Enabled());
    // The caption area runs from y 36 to the bottom less 1, or less 8 when a drop-down mark needs
    // room: 36 to 55, or 36 to 48, on a 56-high button.
    RECT text{1, 36, FWidth - 1, FHeight - (DropDownMark() ? 8 : 1)};
    DrawFittedCaption(dc, FCaption, text, Enabled() ? TextColor : RGB(141, 141, 141));
}

LRESULT TAdvGlowButton::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    case WM_MOUSEMOVE:
        // TrackMouseEvent fires WM_MOUSELEAVE only once, so it is requested only on the first move
        // after entering.
        if (!FHot) {
            FHot = true;
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, FHandle, 0};
            TrackMouseEvent(&tme);
            Invalidate();
        }
        break;
    case WM_MOUSELEAVE:
        FHot = false;
        Invalidate();
        break;
    case WM_DESTROY:
        if (FToolTip) {
            DestroyWindow(FToolTip);
            FToolTip = nullptr;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click counts as a press so that a fast second click still clicks. Capture keeps
        // the button-up message coming even if it is released outside.
        FDown = true;
        SetCapture(FHandle);
        Invalidate();
        break;
    case WM_LBUTTONUP:
        if (FDown) {
            FDown = false;
            ReleaseCapture();
            Invalidate();
            const POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
            // Click only runs when the button is released inside the client area; releasing
            // elsewhere cancels.
            if (pt.x >= 0 && pt.y >= 0 && pt.x < FWidth && pt.y < FHeight)
                Click();
        }
        break;
    default: break;
    }
    return TCustomControl::WndProc(Msg, WParam, LParam);
}

// ---- TAdvGlowMenuButton ------------------------------------------------------------------------

void TAdvGlowMenuButton::Click()
{
    if (!Enabled())
        return;
    // Unlike the base class, OnClick and the drop-down menu both run.
    if (OnClick)
        OnClick(this);
    if (DropDownMenu) {
        RECT r;
        GetWindowRect(Handle(), &r);
        // Repaint draws the pressed state at once, before Popup runs its own message loop.
        FDown = true;
        Repaint();
        // The picked item runs inside Popup; an error it raises must not leave the button pressed.
        struct TRelease {
            TAdvGlowMenuButton* Self;
            ~TRelease()
            {
                Self->FDown = false;
                Self->FHot = false;
                Self->Invalidate();
            }
        } release{this};
        // The menu opens at the button's bottom-left corner in screen coordinates; release resets
        // the state however Popup returns.
        DropDownMenu->Popup(r.left, r.bottom);
    }
}

void TAdvGlowMenuButton::Paint(HDC dc, const RECT& Dirty)
{
    TAdvGlowButton::Paint(dc, Dirty);
    // The drop-down mark under the caption.
    const int cx = FWidth / 2, y = FHeight - 5;
    // A downward triangle centred below the caption, inside the strip that DropDownMark keeps
    // free: on a 56-high button, from y 50 to 54.
    POINT tri[3] = {{cx - 3, y - 1}, {cx + 4, y - 1}, {cx, y + 3}};
    win32::Brush b(CreateSolidBrush(Enabled() ? TextColor : RGB(141, 141, 141)));
    win32::SelectedObject sb(dc, b.get());
    win32::SelectedObject sp(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tri, 3);
}

// ---- TAdvShapeButton ---------------------------------------------------------------------------

TAdvShapeButton::TAdvShapeButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 45;
    FHeight = 45;
    SetColor(static_cast<TColor>(CaptionTop));
}

void TAdvShapeButton::CreateWindowHandleDone()
{
    // CreateEllipticRgn leaves out the right and bottom edges, so the size is increased by 1.
    // Clicks outside the ellipse do not reach the button.
    SetWindowRgn(FHandle, CreateEllipticRgn(0, 0, FWidth + 1, FHeight + 1), TRUE);
}

void TAdvShapeButton::Paint(HDC dc, const RECT& Dirty)
{
    (void)Dirty;
    if (Picture) {
        BITMAP bm{};
        GetObject(Picture.get(), sizeof bm, &bm);
        const win32::MemoryDC mem(dc);
        const win32::SelectedObject sel(mem.get(), Picture.get());
        // AC_SRC_ALPHA blends per pixel using the bitmap's own alpha. The picture is centred, and
        // the orb is not drawn.
        BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc, (FWidth - bm.bmWidth) / 2, (FHeight - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem.get(), 0, 0,
                   bm.bmWidth, bm.bmHeight, bf);
        return;
    }
    // A plain orb: concentric rings from a dark rim to a light centre.
    win32::SelectedObject sp(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 22; ++i) {
        // Each ring is inset one more pixel and lighter. Ring 0 is RGB(30, 70, 140) and ring 21 is
        // RGB(156, 196, 245).
        win32::Brush b(CreateSolidBrush(RGB(30 + i * 6, 70 + i * 6, 140 + i * 5)));
        win32::SelectedObject sb(dc, b.get());
        Ellipse(dc, i, i, FWidth - i + 1, FHeight - i + 1);
    }
}
