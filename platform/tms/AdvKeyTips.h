// Key tips of the ribbon: pressing and releasing Alt shows a small badge with its letter over every
// button of the active page that has a key tip (docked or floated off the page); typing a letter then
// runs its button and hides the badges. Escape, Alt again, a mouse click anywhere in the window's
// thread, or the keyboard focus leaving the ribbon hide them without running anything.
//
// While the badges show, the pager holds the keyboard focus (so the letters reach it wherever the
// focus was) and gives it back when they hide, unless the focus went elsewhere on its own.
#pragma once

#include "vcl/Controls.h"

#include <memory>
#include <vector>

class TAdvToolBarPager;
class TAdvGlowButton;

// One badge: a small child window of the top-level window that holds its button (the ribbon's
// window, or a floating tool bar's), above every other child there and over its button. Drawn
// inside that window rather than as a window of its own, it shows wherever the window stands:
// under Wine a separate top-level window over a window that is not maximised stays black.
class TAdvKeyTipBadge : public TCustomControl {
public:
    explicit TAdvKeyTipBadge(TAdvGlowButton* AButton);
    [[nodiscard]] TAdvGlowButton* Button() const { return FButton; }
    // Places the badge centred on the bottom edge of its button and shows it without activating.
    void ShowOverButton();
protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint(HDC dc, const RECT& Dirty) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
private:
    TAdvGlowButton* FButton;
    HWND FHost;  // the top-level window of the button
    win32::Font FBold;
};

class TAdvKeyTips {
public:
    explicit TAdvKeyTips(TAdvToolBarPager* APager) : FPager(APager) {}
    ~TAdvKeyTips();
    TAdvKeyTips(const TAdvKeyTips&) = delete;
    TAdvKeyTips& operator=(const TAdvKeyTips&) = delete;

    // Shows the badges; false (and nothing shown) when no button of the active page has a key tip.
    bool Show();
    // Hides the badges; RestoreFocus gives the focus back to the window that had it before.
    void Hide(bool RestoreFocus);
    [[nodiscard]] bool Showing() const { return FShowing; }
    // The badges now shown, in the order of their buttons.
    [[nodiscard]] std::vector<TAdvKeyTipBadge*> Badges() const;
    // The buttons that get a badge: visible buttons with a key tip on the active page.
    [[nodiscard]] std::vector<TAdvGlowButton*> Buttons() const;

    // Keys that reach the pager while the badges show; true when consumed.
    bool KeyDown(WORD Key);
    bool Char(char Key);

private:
    static LRESULT CALLBACK ClickHook(int Code, WPARAM WParam, LPARAM LParam);
    TAdvToolBarPager* FPager;
    bool FShowing = false;
    HWND FSavedFocus = nullptr;
    HWND FRoot = nullptr;
    HHOOK FHook = nullptr;
    std::vector<std::unique_ptr<TAdvKeyTipBadge>> FBadges;
};
