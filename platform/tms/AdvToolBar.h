// The ribbon: a pager with a caption strip, one row of tabs and a page of tool bars with large
// glow buttons, drawn by us.
//
// Expanded layout (Height 122): caption strip (27, the pager's Caption centred), tab row (24, tabs
// start 50 from the left), page (the rest) holding the tool bars; the circular button, when placed
// on the pager, overlaps the caption strip and the tab row at the left. Collapsed, only the tab row
// shows (the owner sets the height, normally 24). A tool bar shows its caption centred below its
// buttons; buttons are 56 x 56 (drop-down buttons 64 x 56) with a 32 x 32 image above the caption.
#pragma once

#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/ActnList.h"
#include "tms/AdvKeyTips.h"

class TAdvToolBarPager;

// The form class of windows that carry a ribbon: pressing and releasing Alt (or F10) shows the
// ribbon's key tips instead of entering the system menu; the same keys again hide them.
class TAdvToolBarForm : public TForm {
public:
    using TForm::TForm;
    // The ribbon placed directly on the form, or null.
    [[nodiscard]] TAdvToolBarPager* Pager() const;
protected:
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
};

class TAdvPopupMenu : public TPopupMenu {
public:
    explicit TAdvPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
};

class TAdvPage;

class TAdvToolBarPager : public TCustomControl {
public:
    explicit TAdvToolBarPager(TComponent* AOwner);
    ~TAdvToolBarPager() override;
    static constexpr int CaptionHeight = 27;
    int TabHeight = 24;
    int TabStart = 50;
    bool AutoMDIButtons = true;
    bool Persistence = false;

    void AddPage(TAdvPage* Page);
    [[nodiscard]] int PageCount() const { return static_cast<int>(FPages.size()); }
    [[nodiscard]] TAdvPage* Pages(int Index) const { return FPages.at(static_cast<size_t>(Index)); }
    [[nodiscard]] TAdvPage* ActivePage() const { return FActive; }

    [[nodiscard]] bool Collapsed() const { return FCollapsed; }
    void Collapse();
    void Expand();
    // The page area in pager coordinates.
    [[nodiscard]] TRect PageRect() const;
    [[nodiscard]] TRect TabRect(int Index);
    void SetCaption(const std::string& v) override;
    // Redraws the buttons of a maximised MDI child (the form calls it when children change).
    void MDIChanged() { Invalidate(); }
    // Where the minimise (0), restore (1) and close (2) buttons of a maximised MDI child are drawn.
    [[nodiscard]] RECT MDIButtonRect(int Index);
    // The active MDI child of the pager's form when it is maximised (and AutoMDIButtons is on).
    [[nodiscard]] TForm* MaximizedChild();
    [[nodiscard]] TAdvKeyTips& KeyTips() { return FKeyTips; }

protected:
    void Paint(HDC dc, const RECT& Dirty) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void AlignControls(TRect& Rect) override;
private:
    void LayoutPages();
    std::vector<TAdvPage*> FPages;
    TAdvPage* FActive = nullptr;
    bool FCollapsed = false;
    TAdvKeyTips FKeyTips{this};
};

class TAdvPage : public TCustomControl {
public:
    explicit TAdvPage(TComponent* AOwner) : TCustomControl(AOwner) {}
protected:
    void Paint(HDC dc, const RECT& Dirty) override;
};

class TAdvFloatingToolBarForm;

// A tool bar of the ribbon. One that AllowFloating lets go is dragged by its caption band: off the
// ribbon it floats in a small tool window owned by the ribbon's window (dragged there by its caption
// band or the window's caption); dragged back onto the ribbon, or double-clicked on either caption,
// it docks again at the place it left. Its buttons keep working wherever it is.
class TAdvToolBar : public TCustomControl {
public:
    explicit TAdvToolBar(TComponent* AOwner);
    static constexpr int CaptionBandHeight = 14;
    // Whether the user may float the bar off the ribbon.
    bool AllowFloating = true;
    int ToolBarIndex = 0;

    [[nodiscard]] bool Floating() const;
    // The tool window the bar floats in (made on the first float, kept hidden while docked), or null.
    [[nodiscard]] TForm* FloatingForm() const;
    // The control the bar docks on: its parent while docked, the one it left while floating.
    [[nodiscard]] TControl* DockSite() const;
    // Floats the bar with its top-left corner at the given screen point (nothing when not allowed).
    void Float(int ScreenX, int ScreenY);
    // Docks a floating bar again at the place it left.
    void Dock();
    // The caption band in the bar's coordinates: where the bar is grabbed.
    [[nodiscard]] TRect CaptionRect() const;

protected:
    void Paint(HDC dc, const RECT& Dirty) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
    friend class TAdvFloatingToolBarForm;
    void BeginDrag(POINT Screen);
    void DragTo(POINT Screen);
    // The ribbon's screen rectangle: dropping inside it docks, leaving it floats.
    [[nodiscard]] RECT RibbonScreenRect() const;
    TControl* FDockSite = nullptr;
    TRect FDockBounds;
    TAdvFloatingToolBarForm* FFloatForm = nullptr;
    bool FDragging = false;
    POINT FGrab{};  // the cursor's offset from the bar's top-left while dragging
};

class TAdvGlowButton : public TCustomControl {
public:
    explicit TAdvGlowButton(TComponent* AOwner);
    ~TAdvGlowButton() override;
    TImageList* Images = nullptr;
    int ImageIndex = -1;
    std::string KeyTip;
    // Takes caption, hint and enabled state from the action and runs it when clicked.
    void SetAction(TAction* A);
    [[nodiscard]] TAction* Action() const { return FAction; }
    void Click() override;
    // Drawn pressed (mouse held on it, or its drop-down menu open).
    [[nodiscard]] bool Down() const { return FDown; }
protected:
    void Paint(HDC dc, const RECT& Dirty) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void CreateWindowHandleDone() override;
    [[nodiscard]] virtual bool DropDownMark() const { return false; }
    // Shows the short hint (the part before "|") as the button's tooltip.
    void UpdateToolTip();
    HWND FToolTip = nullptr;
    bool FHot = false;
    bool FDown = false;
private:
    void ActionChanged();
    TAction* FAction = nullptr;
    int FActionClient = 0;
};

// A glow button that opens its drop-down menu below itself on any click.
class TAdvGlowMenuButton : public TAdvGlowButton {
public:
    explicit TAdvGlowMenuButton(TComponent* AOwner) : TAdvGlowButton(AOwner) {}
    TPopupMenu* DropDownMenu = nullptr;
    void Click() override;
protected:
    void Paint(HDC dc, const RECT& Dirty) override;
    [[nodiscard]] bool DropDownMark() const override { return true; }
};

// A round button with a picture of its own.
class TAdvShapeButton : public TCustomControl {
public:
    explicit TAdvShapeButton(TComponent* AOwner);
    // Optional picture (32-bit DIB, premultiplied alpha) drawn centred; without one a plain orb is drawn.
    win32::Bitmap Picture;
protected:
    void Paint(HDC dc, const RECT& Dirty) override;
    void CreateWindowHandleDone() override;
};
