/*
 * Keeps menu items in a tree and maps each item to a unique command id through a file-wide table,
 * so WM_COMMAND ids and the popup's returned choice lead back to the item. A change marks the
 * parent dirty and rebuilds the parent's popup HMENU at once, unless the root menu holds updates;
 * Handle otherwise rebuilds on demand. TMenu owns an ownerless root item that points back to the
 * menu and carries the update count. TMainMenu remakes its bar from the top-level items on each
 * Handle call, and TPopupMenu tracks a popup and clicks the item that was picked.
 */
#include "vcl/Menus.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"

#include <algorithm>
#include <map>

namespace {

// A function-local static exists before any item constructor uses it, whatever the order in which
// statics are initialised.
std::map<UINT, TMenuItem*>& CommandTable()
{
    static std::map<UINT, TMenuItem*> table;
    return table;
}

UINT NextCommand()
{
    // Ids run from 0x1000 to just below 0xEFFF and then wrap. Ids still in the table are skipped,
    // so two live items never share one; after a wrap with 0x1000 and 0x1001 taken, 0x1002 is
    // returned.
    static UINT next = 0x1000;
    if (next >= 0xEFFF)
        next = 0x1000;
    while (CommandTable().count(next))
        ++next;
    return next++;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(NextCommand())
{
    CommandTable()[FCommand] = this;
}

TMenuItem::~TMenuItem()
{
    // Leaving the action first means its update callback can no longer reach this item.
    SetAction(nullptr);
    if (FHandle)  // sub-menus belong to the sub-items: detach them before anything is destroyed
        while (GetMenuItemCount(FHandle.get()) > 0)
            RemoveMenu(FHandle.get(), 0, MF_BYPOSITION);
    // The child's FParent is cleared before delete, so its destructor does not call Remove on this
    // item while the loop is emptying FItems.
    while (!FItems.empty()) {
        TMenuItem* child = FItems.back();
        FItems.pop_back();
        child->FParent = nullptr;
        delete child;
    }
    // An item still in a tree takes itself out of its parent's list, which rebuilds the parent's
    // HMENU if it has one.
    if (FParent)
        FParent->Remove(this);
    CommandTable().erase(FCommand);
}

TMenuItem* TMenuItem::FromCommand(UINT Command)
{
    auto it = CommandTable().find(Command);
    return it == CommandTable().end() ? nullptr : it->second;
}

TMenu* TMenuItem::RootMenu() const
{
    const TMenuItem* i = this;
    // Only the root item carries FMenu, so an item outside any menu yields null.
    while (i->FParent)
        i = i->FParent;
    return i->FMenu;
}

// The parent's HMENU shows this entry, so the parent is marked too. While the root menu holds
// updates, EndUpdate or the next Handle call rebuilds instead.
void TMenuItem::Changed()
{
    if (FParent)
        FParent->FDirty = true;
    FDirty = true;
    TMenu* menu = RootMenu();
    if (menu && menu->Updating())
        return;
    if (FParent && FParent->FHandle)
        FParent->Rebuild();
}

void TMenuItem::SetAction(TAction* A)
{
    if (FAction)
        FAction->RemoveClient(FActionClient);
    FAction = A;
    FActionClient = 0;
    if (!A)
        return;
    // The action's state is copied straight into the fields and followed by one Changed, rather
    // than going through the setters, which would rebuild once for each field.
    auto update = [this] {
        FCaption = FAction->Caption();
        FShortCut = FAction->ShortCut();
        FEnabled = FAction->Enabled();
        Hint = FAction->Hint();
        Changed();
    };
    FActionClient = A->AddClient(update);
    // Runs once now, so the item shows the action's state before the action changes.
    update();
}

void TMenuItem::Click()
{
    // A disabled item ignores clicks, including the ones that come through FromCommand.
    if (!FEnabled)
        return;
    if (OnClick)
        OnClick(this);
    else if (FAction)
        FAction->Execute();
}

void TMenuItem::Add(TMenuItem* Item)
{
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    // An item that belongs to another parent is taken out first, so it is never in two lists.
    if (Item->FParent)
        Item->FParent->Remove(Item);
    // An out-of-range index is clamped: Insert(99, x) with 3 items puts x at 3, and a negative
    // index puts it at the front.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    Item->Changed();
}

void TMenuItem::Remove(TMenuItem* Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end())
        return;
    // The item is only unlinked here; the caller now holds it.
    FItems.erase(it);
    Item->FParent = nullptr;
    FDirty = true;
    TMenu* menu = RootMenu();
    if (FHandle && !(menu && menu->Updating()))
        Rebuild();
}

void TMenuItem::Clear()
{
    // Each delete shrinks FItems, because the child's destructor calls Remove on this item. Each
    // Remove also rebuilds the HMENU when there is one.
    while (!FItems.empty())
        delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const std::string& ACaption) const
{
    // '&' only marks the access key, so "&File" matches "File".
    auto strip = [](const std::string& s) {
        std::string r;
        for (char c : s)
            if (c != '&')
                r += c;
        return r;
    };
    for (TMenuItem* i : FItems)
        if (strip(i->FCaption) == strip(ACaption))
            return i;
    return nullptr;
}

std::string TMenuItem::DisplayText() const
{
    std::string text = FCaption;
    if (FShortCut) {
        // The tab puts the shortcut text in the menu's right-aligned column.
        text += '\t';
        text += ShortCutToText(FShortCut);
    }
    return text;
}

HMENU TMenuItem::Handle()
{
    if (!FHandle || FDirty)
        Rebuild();
    return FHandle.get();
}

void TMenuItem::Rebuild()
{
    if (!FHandle)
        FHandle.reset(CreatePopupMenu());
    HMENU menu = FHandle.get();
    // Sub-menus belong to their items: take them out before the entries go.
    while (GetMenuItemCount(menu) > 0)
        RemoveMenu(menu, 0, MF_BYPOSITION);
    // pos counts only the entries actually inserted, so hidden items leave no gap in the
    // positions.
    UINT pos = 0;
    for (TMenuItem* item : FItems) {
        if (!item->FVisible)
            continue;
        if (item->IsLine()) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            ++pos;
            continue;
        }
        std::string text = item->DisplayText();
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE | MIIM_DATA;
        mii.fType = MFT_STRING;
        mii.fState = (item->FEnabled ? MFS_ENABLED : MFS_DISABLED) | (item->FChecked ? MFS_CHECKED : MFS_UNCHECKED);
        mii.wID = item->FCommand;
        mii.dwItemData = reinterpret_cast<ULONG_PTR>(item);
        mii.dwTypeData = text.data();
        if (!item->FItems.empty()) {
            mii.fMask |= MIIM_SUBMENU;
            // The child's Handle rebuilds its sub-menu first if that sub-menu is dirty, so the
            // whole branch is up to date.
            mii.hSubMenu = item->Handle();
        }
        InsertMenuItemA(menu, pos++, TRUE, &mii);
    }
    FDirty = false;
}

// ---- TMenu -------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr))
{
    // Marks the root so that RootMenu from any descendant finds this menu and its update count.
    FItems->FMenu = this;
}

TMenu::~TMenu()
{
    delete FItems;
}

void TMenu::EndUpdate()
{
    // Only the outermost EndUpdate rebuilds, and an extra EndUpdate at zero does nothing. Dirty
    // sub-menus are rebuilt through the items' Handle calls inside Rebuild.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        FItems->Rebuild();
}

HMENU TMainMenu::Handle()
{
    if (!FBar)
        FBar.reset(CreateMenu());
    HMENU bar = FBar.get();
    // RemoveMenu detaches the entries without destroying them, so the sub-menus owned by the items
    // survive the rebuild.
    while (GetMenuItemCount(bar) > 0)
        RemoveMenu(bar, 0, MF_BYPOSITION);
    for (int i = 0; i < FItems->Count(); ++i) {
        TMenuItem* item = FItems->Items(i);
        // An item with children becomes a pop-up that uses its own HMENU; an item without children
        // sends its command id.
        const UINT flags = MF_STRING | (item->Count() ? MF_POPUP : 0) | (item->Enabled() ? MF_ENABLED : MF_GRAYED);
        AppendMenuA(bar, flags, item->Count() ? reinterpret_cast<UINT_PTR>(item->Handle()) : item->Command(),
                    item->Caption().c_str());
    }
    return bar;
}

void TPopupMenu::Popup(int X, int Y)
{
    // OnPopup runs before the HMENU is fetched, so changes made in it appear in the menu.
    if (OnPopup)
        OnPopup(this);
    HWND owner = PopupOwner;
    if (!owner && Application->MainForm())
        owner = Application->MainForm()->Handle();
    HMENU menu = FItems->Handle();
    // Bringing the owner to the front and posting WM_NULL afterwards is the usual way to make the
    // popup close when the user clicks elsewhere.
    if (owner)
        SetForegroundWindow(owner);
    // TPM_RETURNCMD with TPM_NONOTIFY returns the chosen id instead of sending WM_COMMAND; the
    // result is 0 when nothing was chosen.
    const UINT cmd = static_cast<UINT>(TrackPopupMenuEx(
        menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTBUTTON, X, Y, owner, nullptr));
    if (owner)
        PostMessageA(owner, WM_NULL, 0, 0);
    // The item is clicked only after the menu has closed, and only if its id is still in the
    // table.
    if (cmd)
        if (TMenuItem* item = TMenuItem::FromCommand(cmd))
            item->Click();
}
