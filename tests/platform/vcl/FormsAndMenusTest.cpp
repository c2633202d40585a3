// Forms and menus on real windows: MDI frames and children, modal forms and message boxes, menus and
// popup menus that follow their items and actions, and the colour dialog.
#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "LayerFixture.h"
#include "tms/AdvToolBar.h"
#include "vcl/ActnList.h"
#include "vcl/Dialogs.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <string>
#include <vector>

namespace {

using vcl_layer::LayerTest;

// ---- MDI -------------------------------------------------------------------------------------

// Makes Frame an 800 x 600 MDI frame and the application's main form.
void MakeMdiFrame(TForm& Frame)
{
    // The frame style is set here, before the caller shows Frame and its window exists.
    Frame.SetFormStyle(fsMDIForm);
    Frame.SetBounds(0, 0, 800, 600);
    Application->SetMainForm(&Frame);
}

// A new MDI child of Frame, not yet shown, that frees itself when closed.
TForm* NewMdiChild(TForm& Frame)
{
    auto* child = new TForm(&Frame);
    child->SetFormStyle(fsMDIChild);
    // caFree makes closing the child free it, so no test deletes a child itself.
    child->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    return child;
}

TEST_F(LayerTest, MdiChildrenLiveInTheFrameAndCarryCustomControls)
{
    TForm frame(nullptr);
    MakeMdiFrame(frame);
    auto* ribbon = new TCustomControl(&frame);
    ribbon->SetHeight(122);
    ribbon->SetAlign(alTop);
    ribbon->SetParent(&frame);
    frame.Show();
    // The MDI client window exists once the frame is shown, and children live inside it.
    ASSERT_NE(frame.ClientHandle(), nullptr);
    RECT client;
    GetWindowRect(frame.ClientHandle(), &client);
    // The client window's screen rectangle is mapped into frame coordinates, so its top can be
    // compared with the ribbon's height of 122.
    MapWindowPoints(nullptr, frame.Handle(), reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.top, 122);

    TForm* child = NewMdiChild(frame);
    child->SetPosition(poDefault);
    auto* view = new TCustomControl(child);
    view->SetAlign(alClient);
    view->SetParent(child);
    int activations = 0;
    child->OnActivate = [&](TObject*) { ++activations; };
    child->Show();
    // Activation arrives as messages, so they are drained before the active child and OnActivate
    // are checked.
    DrainMessages();
    EXPECT_EQ(frame.ActiveMDIChild(), child);
    EXPECT_EQ(frame.MDIChildCount(), 1);
    // At least one activation is required rather than exactly one, because activation may happen
    // more than once.
    EXPECT_GE(activations, 1);
    EXPECT_EQ(view->Width(), child->ClientWidth());
    EXPECT_EQ(view->Height(), child->ClientHeight());

    // A refusing child keeps the frame open; a willing one is freed after its close.
    bool allow = false;
    child->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    // The frame's CloseQuery also asks each child, so a single refusing child makes the whole
    // answer false.
    EXPECT_FALSE(frame.CloseQuery());
    allow = true;
    child->Close();
    // Draining lets the caFree free the child, after which the frame has no children and no active
    // child.
    DrainMessages();
    EXPECT_EQ(frame.MDIChildCount(), 0);
    EXPECT_EQ(frame.ActiveMDIChild(), nullptr);
}

TEST_F(LayerTest, TheRibbonCarriesTheButtonsOfAMaximisedChild)
{
    TForm frame(nullptr);
    MakeMdiFrame(frame);
    auto* pager = new TAdvToolBarPager(&frame);
    pager->SetAlign(alTop);
    pager->SetParent(&frame);
    frame.Show();
    TForm* child = NewMdiChild(frame);
    child->Show();
    DrainMessages();
    EXPECT_EQ(pager->MaximizedChild(), nullptr);

    child->SetWindowState(wsMaximized);
    DrainMessages();
    ASSERT_EQ(pager->MaximizedChild(), child);
    // Clicks the middle of MDI button index: a rectangle running from 100 to 116 is clicked at
    // 108.
    auto click = [&](int index) {
        const RECT r = pager->MDIButtonRect(index);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(pager->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(pager->Handle(), WM_LBUTTONUP, 0, at);
        DrainMessages();
    };
    click(1);  // restore
    EXPECT_EQ(child->WindowState(), wsNormal);
    EXPECT_EQ(pager->MaximizedChild(), nullptr);

    child->SetWindowState(wsMaximized);
    DrainMessages();
    click(2);  // close
    // Close from the ribbon goes through the child's OnClose, so caFree frees it and the count
    // drops to 0.
    EXPECT_EQ(frame.MDIChildCount(), 0);
}

// ---- modal forms -----------------------------------------------------------------------------

TEST_F(LayerTest, ShowModalReturnsTheModalResultOfTheButtonPressed)
{
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetClientSize(226, 146);
    auto* ok = new TButton(&dialog);
    ok->SetCaption("OK");
    ok->ModalResult = mrOk;
    ok->SetParent(&dialog);
    // Posted before ShowModal, the click is handled by the modal loop and ends it; a sent click
    // would run before the form became modal.
    PostMessageA(ok->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(IsWindowVisible(dialog.Handle()));

    // Closing the form with no button pressed makes ShowModal return mrCancel.
    PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

// A message box of the program: while it shows, the program's other windows (an owned tool window
// too) take no input; afterwards exactly those work again, one disabled before stays disabled, and
// the window active before is active again.
TEST_F(LayerTest, AMessageBoxDisablesTheOtherWindowsAndEnablesExactlyThoseAgain)
{
    TForm main(nullptr);
    main.SetBounds(100, 100, 400, 300);
    main.Show();
    TForm tool(nullptr, main.Handle());
    tool.SetBorderStyle(bsToolWindow);
    tool.SetBounds(600, 100, 150, 80);
    tool.Show();
    TForm disabled(nullptr);
    disabled.SetBounds(600, 300, 150, 80);
    disabled.Show();
    EnableWindow(disabled.Handle(), FALSE);
    SetActiveWindow(main.Handle());
    DrainMessages();

    std::vector<bool> enabledWhileUp;
    // The callback runs while the box is up: it records whether each window is enabled, the box
    // itself last, then answers IDOK.
    TBoxWatcher watcher([&](const TShownBox& Box) {
        for (HWND w : {main.Handle(), tool.Handle(), disabled.Handle(), Box.Wnd})
            enabledWhileUp.push_back(IsWindowEnabled(w) != FALSE);
        return IDOK;
    });
    EXPECT_EQ(ModalMessageBox(main.Handle(), "Text", "Caption", MB_OK), IDOK);
    EXPECT_EQ(enabledWhileUp, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    EXPECT_TRUE(IsWindowEnabled(tool.Handle()));
    // Re-enabling must cover only the windows the box disabled, so a window disabled before it
    // stays disabled.
    EXPECT_FALSE(IsWindowEnabled(disabled.Handle()));
    EXPECT_EQ(GetActiveWindow(), main.Handle());
}

// ---- menus -----------------------------------------------------------------------------------

UINT StateOf(HMENU Menu, UINT Command)
{
    return GetMenuState(Menu, Command, MF_BYCOMMAND);
}

std::string TextAt(HMENU Menu, int Position)
{
    // The buffer starts as zeros, so a call that fails returns empty text; longer text is cut to
    // 255 characters.
    char text[256] = {};
    GetMenuStringA(Menu, static_cast<UINT>(Position), text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(LayerTest, PopupMenusAreRealMenusThatFollowTheirItems)
{
    TForm owner(nullptr);
    TAdvPopupMenu menu(&owner);
    auto* last = new TMenuItem(&owner);
    last->SetCaption("Last Filter");
    last->SetShortCut(ShortCut('F', ssCtrl));
    last->SetEnabled(false);
    menu.Items()->Add(last);
    auto* line = new TMenuItem(&owner);
    line->SetCaption("-");
    menu.Items()->Add(line);

    HMENU h = menu.Items()->Handle();
    ASSERT_EQ(GetMenuItemCount(h), 2);
    // The caption and the shortcut's text are joined by a tab.
    EXPECT_EQ(TextAt(h, 0), "Last Filter\tCtrl+F");
    EXPECT_TRUE(StateOf(h, last->Command()) & MF_GRAYED);
    // Enabling the item updates the menu handle that was already read, without building a new one.
    last->SetEnabled(true);
    EXPECT_FALSE(StateOf(h, last->Command()) & MF_GRAYED);

    // Items added while updates are held back appear at EndUpdate.
    menu.BeginUpdate();
    // This item has no owner, so it is the menu that frees it.
    auto* added = new TMenuItem(nullptr);
    added->SetCaption("Blur");
    menu.Items()->Add(added);
    // While updates are held back, the real menu still has only its first two entries.
    EXPECT_EQ(GetMenuItemCount(h), 2);
    menu.EndUpdate();
    EXPECT_EQ(GetMenuItemCount(h), 3);
    EXPECT_EQ(TextAt(h, 2), "Blur");

    // An item without owner is freed by its menu; one with an owner leaves the menu when freed.
    int clicks = 0;
    added->OnClick = [&](TObject*) { ++clicks; };
    // FromCommand maps a menu command id back to its item, so this is the path a menu choice takes
    // to OnClick.
    TMenuItem::FromCommand(added->Command())->Click();
    EXPECT_EQ(clicks, 1);
    // Deleting an owned item removes it both from the item list and from the real menu, leaving
    // the line and Blur.
    delete last;
    EXPECT_EQ(menu.Items()->Count(), 2);
    EXPECT_EQ(GetMenuItemCount(menu.Items()->Handle()), 2);
}

TEST_F(LayerTest, MenuItemsAndButtonsFollowTheirAction)
{
    TForm owner(nullptr);
    auto* action = new TAction(&owner);
    action->SetCaption("&Undo");
    action->SetShortCut(ShortCut('Z', ssCtrl));
    action->SetHint("Undo|Reverts the last action");
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    auto* item = new TMenuItem(&owner);
    // Linking the action gives the item the action's caption and shortcut.
    item->SetAction(action);
    EXPECT_EQ(item->Caption(), "&Undo");
    EXPECT_EQ(item->ShortCut(), ShortCut('Z', ssCtrl));
    item->Click();
    EXPECT_EQ(runs, 1);
    action->SetEnabled(false);
    EXPECT_FALSE(item->Enabled());
    // Clicking the item while its action is disabled does not run the action.
    item->Click();
    EXPECT_EQ(runs, 1);

    auto* button = new TAdvGlowButton(&owner);
    button->SetAction(action);
    EXPECT_FALSE(button->Enabled());
    action->SetEnabled(true);
    // The button follows later changes to the action's enabled state, not only the one at the
    // moment of linking.
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(button->Hint(), "Undo|Reverts the last action");
    button->Click();
    EXPECT_EQ(runs, 2);
}

// ---- colour dialog ---------------------------------------------------------------------------

TEST_F(LayerTest, TheColourDialogStartsOnItsColourAndReturnsTheConfirmedOne)
{
    TColorDialog dialog(nullptr);
    dialog.Color = static_cast<TColor>(RGB(10, 20, 30));
    bool confirmed = false;
    std::vector<TShownBox> boxes;
    {
        // The watcher answers the dialog with IDOK, so Execute returns true with the colour
        // unchanged.
        TBoxWatcher watcher(IDOK);
        confirmed = dialog.Execute();
        boxes = watcher.Boxes();
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ColorToRGB(dialog.Color), RGB(10, 20, 30));
    {
        // A cancelled dialog leaves Color as it was set just before Execute.
        TBoxWatcher watcher(IDCANCEL);
        dialog.Color = clWhite;
        EXPECT_FALSE(dialog.Execute());
    }
    EXPECT_EQ(dialog.Color, clWhite);
}

}  // namespace
