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

// The form class of windows that carry a ribbon.
class TAdvToolBarForm : public TForm {
public:
    using TForm::TForm;
};

class TAdvPopupMenu : public TPopupMenu {
public:
    explicit TAdvPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
};

class TAdvPage;

class TAdvToolBarPager : public TCustomControl {
public:
    explicit TAdvToolBarPager(TComponent* AOwner);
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

protected:
    void Paint(HDC dc, const RECT& Dirty) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void AlignControls(TRect& Rect) override;
private:
    void LayoutPages();
    std::vector<TAdvPage*> FPages;
    TAdvPage* FActive = nullptr;
    bool FCollapsed = false;
};

class TAdvPage : public TCustomControl {
public:
    explicit TAdvPage(TComponent* AOwner) : TCustomControl(AOwner) {}
protected:
    void Paint(HDC dc, const RECT& Dirty) override;
};

class TAdvToolBar : public TCustomControl {
public:
    explicit TAdvToolBar(TComponent* AOwner);
    static constexpr int CaptionBandHeight = 14;
    // Whether the user may float the bar off the ribbon (kept; bars stay docked in this layer).
    bool AllowFloating = true;
    int ToolBarIndex = 0;
protected:
    void Paint(HDC dc, const RECT& Dirty) override;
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
    UniqueBitmap Picture;
protected:
    void Paint(HDC dc, const RECT& Dirty) override;
    void CreateWindowHandleDone() override;
};
