// Menus: items in a tree, shown through real Windows menus.
//
// An item frees its sub-items. Items made with an owner component are also in that owner's list;
// whichever goes first removes the item from the other. A menu's HMENU is rebuilt from the tree
// when it is needed after a change (or at EndUpdate while updates are held back).
#pragma once

#include "vcl/Controls.h"

class TMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    [[nodiscard]] const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { Change(FCaption, v); }
    [[nodiscard]] bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { Change(FEnabled, v); }
    [[nodiscard]] bool Checked() const { return FChecked; }
    void SetChecked(bool v) { Change(FChecked, v); }
    [[nodiscard]] bool Visible() const { return FVisible; }
    void SetVisible(bool v) { Change(FVisible, v); }
    // Shown next to the caption; keys act only through actions.
    [[nodiscard]] TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut v) { Change(FShortCut, v); }
    std::string Hint;
    int HelpContext = 0;
    [[nodiscard]] bool IsLine() const { return FCaption == "-"; }

    // Takes caption, shortcut, hint and enabled state from the action and runs it when clicked
    // (unless OnClick is set).
    void SetAction(TAction* A);
    [[nodiscard]] TAction* Action() const { return FAction; }

    TNotifyEvent OnClick;
    void Click();

    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Remove(TMenuItem* Item);
    void Clear();
    [[nodiscard]] int Count() const { return static_cast<int>(FItems.size()); }
    [[nodiscard]] TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    [[nodiscard]] int IndexOf(const TMenuItem* Item) const;
    [[nodiscard]] TMenuItem* Parent() const { return FParent; }
    [[nodiscard]] TMenuItem* Find(const std::string& ACaption) const;

    // The menu command of this item (WM_COMMAND id) and the item behind a command.
    [[nodiscard]] UINT Command() const { return FCommand; }
    [[nodiscard]] static TMenuItem* FromCommand(UINT Command);
    // The pop-up HMENU that shows the sub-items (built on demand).
    [[nodiscard]] HMENU Handle();

private:
    friend class TMenu;
    // Sets one of the settings and rebuilds what shows it.
    template <class T>
    void Change(T& Field, const T& Value)
    {
        Field = Value;
        Changed();
    }
    void Changed();
    void Rebuild();
    [[nodiscard]] TMenu* RootMenu() const;
    [[nodiscard]] std::string DisplayText() const;

    std::string FCaption;
    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    TShortCut FShortCut = 0;
    TAction* FAction = nullptr;
    int FActionClient = 0;
    UINT FCommand = 0;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;  // set on the root item of a menu
    std::vector<TMenuItem*> FItems;
    win32::Menu FHandle;
    bool FDirty = true;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    [[nodiscard]] TMenuItem* Items() const { return FItems; }
    // Holds back rebuilding the HMENU while many items are added.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    [[nodiscard]] bool Updating() const { return FUpdateCount > 0; }
protected:
    TMenuItem* FItems;
private:
    int FUpdateCount = 0;
};

// A menu for a menu bar. It is shown only when a form is given it as its window menu.
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
    ~TMainMenu() override
    {
        if (FBar)
            while (GetMenuItemCount(FBar.get()) > 0)
                RemoveMenu(FBar.get(), 0, MF_BYPOSITION);
    }
    // A menu-bar HMENU of the top-level items (built on demand).
    [[nodiscard]] HMENU Handle();
private:
    win32::Menu FBar;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
    // Shows the menu at screen point (X, Y) and runs the item picked.
    void Popup(int X, int Y);
    TNotifyEvent OnPopup;
    // Window that owns the menu while it shows (default: the main form).
    HWND PopupOwner = nullptr;
};
