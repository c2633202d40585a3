// The main window: its ribbon, actions and menus as made, its creation, first activation, the
// collapsing ribbon and the keyboard shortcuts.
#include "EditorTestSupport.h"
#include "BoxWatcher.h"

#include <algorithm>

namespace {

// Drops every ampersand, so "&Filters" compares as "Filters" whatever letter carries the
// accelerator mark.
std::string Stripped(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c != '&')
            r += c;
    return r;
}

TEST_F(MainFormTest, CreationSetsCaptionsCursorAndTheFrame)
{
    EXPECT_EQ(Form->Caption(), "Talvenor Velvane");
    EXPECT_EQ(Form->AdvToolBarPager->Caption(), "Talvenor Velvane");
    EXPECT_EQ(Form->miAbout->Caption(), "About Velvane...");
    EXPECT_EQ(Form->AboutVelvane->Caption(), "About Velvane...");
    // Cursor 1 must be the DRAGHAND cursor loaded from the program's own module, and that load
    // must have succeeded.
    EXPECT_EQ(Screen->Cursors(1), LoadCursorA(GetModuleHandleA(nullptr), "DRAGHAND"));
    EXPECT_NE(Screen->Cursors(1), nullptr);
    EXPECT_NE(Form->PluginList(), nullptr);
    // As an MDI frame the form must already have its MDI client window.
    EXPECT_EQ(Form->FormStyle(), fsMDIForm);
    EXPECT_NE(Form->ClientHandle(), nullptr);
    // Bounds takes left, top, width and height: 755 by 499 at 100, 100, the width matching the
    // minimum width.
    EXPECT_EQ(Form->BoundsRect(), Bounds(100, 100, 755, 499));
    EXPECT_EQ(Form->MinWidth, 755);
    EXPECT_EQ(Form->MinHeight, 350);
    // Creation alone does not show the window.
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    // The main menu is kept but is not the window's menu.
    EXPECT_EQ(GetMenu(Form->Handle()), nullptr);
}

TEST_F(MainFormTest, TheRibbonHasOnePageOfFiveToolBars)
{
    EXPECT_EQ(Form->AdvToolBarPager->Height(), 122);
    EXPECT_EQ(Form->AdvToolBarPager->Align(), alTop);
    EXPECT_EQ(Form->AdvToolBarPager->TabHeight, 24);
    // The first tab starts at 50, where the shape button at left 5 and 45 wide ends.
    EXPECT_EQ(Form->AdvToolBarPager->TabRect(0).Left, 50);
    ASSERT_EQ(Form->AdvToolBarPager->PageCount(), 1);
    EXPECT_EQ(Form->AdvToolBarPager->Pages(0)->Caption(), "Home");
    EXPECT_EQ(Form->AdvShapeButton->BoundsRect(), Bounds(5, 6, 45, 45));
    EXPECT_EQ(Form->StatusBar->Height(), 19);
    EXPECT_EQ(Form->StatusBar->Align(), alBottom);
    EXPECT_EQ(Form->StatusBar->PanelCount(), 1);

    struct Bar {
        TAdvToolBar* Bar;
        const char* Caption;
        int Index, Left, Width;
        bool Floats;
    };
    // Bars sit side by side from left 3 with 3-pixel gaps: File ends at 119 and Edit starts at
    // 122, Edit ends at 350 and Zoom starts at 353.
    const Bar bars[] = {
        {Form->AdvToolBarFile, "File", 0, 3, 116, false},
        {Form->AdvToolBarEdit, "Edit", 1, 122, 228, false},
        {Form->AdvToolBarZoom, "Zoom", 2, 353, 116, false},
        {Form->AdvToolBarImageEffects, "Image Effects", 3, 472, 188, true},
        {Form->AdvToolBarHelp, "Help", 4, 663, 68, true},
    };
    for (const Bar& b : bars) {
        EXPECT_EQ(b.Bar->Caption(), b.Caption);
        // ToolBarIndex follows the left-to-right order, 0 to 4.
        EXPECT_EQ(b.Bar->ToolBarIndex, b.Index);
        EXPECT_EQ(b.Bar->Left(), b.Left) << b.Caption;
        EXPECT_EQ(b.Bar->Width(), b.Width) << b.Caption;
        EXPECT_EQ(b.Bar->AllowFloating, b.Floats) << b.Caption;
        EXPECT_EQ(b.Bar->Parent(), Form->AdvToolBarPager->Pages(0));
    }

    struct Button {
        TAdvGlowButton* Button;
        TAdvToolBar* Bar;
        const char* Caption;
        int Image;
        TAction* Action;
        TPopupMenu* Menu;
    };
    // Buttons are listed left to right within each bar, which the gap check below relies on.
    const Button buttons[] = {
        {Form->AdvGlowButton1, Form->AdvToolBarFile, "Open", 0, Form->FileOpen, nullptr},
        {Form->DBAdvGlowButton1, Form->AdvToolBarFile, "Save As", 1, Form->FileSaveAs, nullptr},
        {Form->AdvGlowButton2, Form->AdvToolBarEdit, "Undo", 2, Form->EditUndo, nullptr},
        {Form->AdvGlowButton3, Form->AdvToolBarEdit, "Redo", 3, Form->EditRedo, nullptr},
        {Form->AdvGlowButton4, Form->AdvToolBarEdit, "Copy", 4, Form->EditCopy, nullptr},
        {Form->AdvGlowButton5, Form->AdvToolBarEdit, "Paste", 5, Form->EditPaste, nullptr},
        {Form->AdvGlowButton6, Form->AdvToolBarZoom, "Zoom In", 6, Form->ZoomIn, nullptr},
        {Form->AdvGlowButton7, Form->AdvToolBarZoom, "Zoom Out", 7, Form->ZoomOut, nullptr},
        {Form->AdvGlowButton9, Form->AdvToolBarImageEffects, "Resize", 8, nullptr, nullptr},
        {Form->AdvGlowMenuButton3, Form->AdvToolBarImageEffects, "Rotate", 11, nullptr, Form->AdvPopupMenuRotate},
        {Form->AdvGlowMenuButton2, Form->AdvToolBarImageEffects, "Filters", 9, nullptr, Form->AdvPopupMenuFilters},
        {Form->AdvGlowMenuButton1, Form->AdvToolBarHelp, "Help", 10, nullptr, Form->AdvPopupMenuHelp},
    };
    int lastRight = 0;
    TAdvToolBar* lastBar = nullptr;
    for (const Button& b : buttons) {
        EXPECT_EQ(b.Button->Caption(), b.Caption);
        EXPECT_EQ(b.Button->ImageIndex, b.Image) << b.Caption;
        EXPECT_EQ(b.Button->Images, Form->ToolbarImageList);
        EXPECT_EQ(b.Button->Action(), b.Action) << b.Caption;
        EXPECT_EQ(b.Button->Parent(), b.Bar) << b.Caption;
        EXPECT_EQ(b.Button->Width(), b.Menu ? 64 : 56) << b.Caption;
        EXPECT_EQ(b.Button->Height(), 56) << b.Caption;
        if (b.Menu) {
            // Only rows with a menu are cast, since only those buttons are drop-down buttons.
            EXPECT_EQ(static_cast<TAdvGlowMenuButton*>(b.Button)->DropDownMenu, b.Menu);
        }
        // Only within one bar: in File, Save As must start where Open ends, Open's left plus 56.
        if (b.Bar == lastBar) {  // left to right without gaps
            EXPECT_EQ(b.Button->Left(), lastRight) << b.Caption;
        }
        lastBar = b.Bar;
        // Right edge of this button, the start expected for the next one in the same bar.
        lastRight = b.Button->Left() + b.Button->Width();
        EXPECT_LE(lastRight, b.Bar->Width()) << b.Caption;
    }
    EXPECT_EQ(Form->AdvGlowButton5->KeyTip, "V");
    // The twelve buttons use image indexes 0 to 11 once each, matching the list's 12 images.
    EXPECT_EQ(Form->ToolbarImageList->Count(), 12);
    EXPECT_EQ(Form->ToolbarImageList->ImageWidth(), 32);
    EXPECT_EQ(Form->ToolbarImageList->ImageHeight(), 32);
}

TEST_F(MainFormTest, ActionsCarryTheirCaptionsCategoriesShortcutsAndHints)
{
    struct Row {
        TAction* Action;
        const char* Name;
        const char* Category;
        const char* Caption;
        TShortCut Key;
        const char* Hint;
    };
    const Row rows[] = {
        {Form->EditPaste, "EditPaste", "Edit", "&Paste", ShortCut('V', ssCtrl),
         "Paste New Image|Inserts Clipboard contents"},
        {Form->EditRedo, "EditRedo", "Edit", "&Redo", ShortCut('Z', ssCtrl | ssShift), "Redo|Repeats the last action"},
        {Form->FileOpen, "FileOpen", "File", "&Open", ShortCut('O', ssCtrl), "Open|Opens an existing file"},
        {Form->EditUndo, "EditUndo", "Edit", "&Undo", ShortCut('Z', ssCtrl), "Undo|Reverts the last action"},
        {Form->FileSaveAs, "FileSaveAs", "File", "Save &As", ShortCut('S', ssCtrl),
         "Save As|Saves the active file with a new name"},
        {Form->EditCopy, "EditCopy", "Edit", "&Copy", ShortCut('C', ssCtrl),
         "Copy|Copies the selection and puts it on the Clipboard"},
        {Form->ZoomIn, "ZoomIn", "Zoom", "Zoom In", VK_ADD, "Zoom In|Zooms in on the currently selected image"},
        {Form->ZoomOut, "ZoomOut", "Zoom", "Zoom Out", VK_SUBTRACT,
         "Zoom Out|Zooms out of the currently selected image"},
        {Form->LastFilter, "LastFilter", "Filter", "Last Filter", ShortCut('F', ssCtrl), ""},
        {Form->CollapseToolbar, "CollapseToolbar", "", "Collapse", VK_TAB, ""},
        {Form->RotateLeft90, "RotateLeft90", "Rotate", "Rotate left 90 degrees", 0, "Rotate Left|Hint Tip"},
        {Form->RotateRight90, "RotateRight90", "Rotate", "Rotate &Right 90 Degrees", ShortCut('R', ssCtrl),
         "Rotate Right|Hint Tip"},
        {Form->Rotate180, "Rotate180", "Rotate", "Rotate 180 degrees", 0, "Rotate 180|Hint Tip"},
    };
    // 13 equals the number of rows, so every action in the list is checked.
    EXPECT_EQ(Form->ActionList->ActionCount(), 13);
    for (const Row& r : rows) {
        EXPECT_EQ(r.Action->Name, r.Name);
        EXPECT_EQ(r.Action->Category, r.Category) << r.Name;
        EXPECT_EQ(r.Action->Caption(), r.Caption) << r.Name;
        // Zoom In and Zoom Out use the bare keypad keys with no modifier, and the two rotations
        // given 0 have no shortcut.
        EXPECT_EQ(r.Action->ShortCut(), r.Key) << r.Name;
        EXPECT_EQ(r.Action->Hint(), r.Hint) << r.Name;
        EXPECT_EQ(r.Action->ActionList(), Form->ActionList) << r.Name;
        EXPECT_TRUE(r.Action->Enabled()) << r.Name;
    }
    EXPECT_NE(dynamic_cast<TEditPaste*>(Form->EditPaste), nullptr);
    // EditRedo is expected to be of the undo action's class.
    EXPECT_NE(dynamic_cast<TEditUndo*>(Form->EditRedo), nullptr);
}

struct MenuRow {
    const char* Caption;
    bool Enabled;
    TShortCut Key;
};

void ExpectMenu(TMenuItem* Menu, const std::vector<MenuRow>& Rows)
{
    // ASSERT in this helper returns only from the helper, so a count mismatch skips the item
    // checks but not the rest of the test.
    ASSERT_EQ(Menu->Count(), static_cast<int>(Rows.size())) << Menu->Name;
    for (size_t i = 0; i < Rows.size(); ++i) {
        TMenuItem* item = Menu->Items(static_cast<int>(i));
        EXPECT_EQ(item->Caption(), Rows[i].Caption) << Menu->Name << " " << i;
        EXPECT_EQ(item->Enabled(), Rows[i].Enabled) << item->Caption();
        EXPECT_EQ(item->ShortCut(), Rows[i].Key) << item->Caption();
    }
}

TEST_F(MainFormTest, DropDownMenusHoldTheirFixedItems)
{
    const TShortCut ctrlF = ShortCut('F', ssCtrl), ctrlR = ShortCut('R', ssCtrl);
    // Last Filter is expected disabled here although the LastFilter action reports enabled.
    ExpectMenu(Form->AdvPopupMenuFilters->Items(),
               {{"Last Filter", false, ctrlF}, {"&Get More Plugin Filters...", true, 0}, {"-", true, 0}});
    ExpectMenu(Form->AdvPopupMenuRotate->Items(), {{"Rotate Left 90 Degrees", true, 0},
                                                   {"Rotate &Right 90 Degrees", true, ctrlR},
                                                   {"Rotate 180 Degrees", true, 0},
                                                   {"-", true, 0},
                                                   {"Flip Image Left/Right", true, 0},
                                                   {"Flip Image Upside Down", true, 0}});
    ExpectMenu(Form->AdvPopupMenuHelp->Items(), {{"&Talvenor Website", true, 0},
                                                 {"Support Pages", true, 0},
                                                 {"-", true, 0},
                                                 {"About Velvane...", true, 0},
                                                 {"Change Update Settings...", true, 0},
                                                 {"-", true, 0}});
    EXPECT_EQ(Form->RotateRight90MenuItem->Hint, "Rotate Right|Hint Tip");
    // A shortcut in a drop-down item is display text.
    char text[64] = {};
    HMENU h = Form->AdvPopupMenuFilters->Items()->Handle();
    GetMenuStringA(h, 0, text, sizeof text, MF_BYPOSITION);
    // The item's text carries its shortcut after a tab, as Windows menus show it.
    EXPECT_STREQ(text, "Last Filter\tCtrl+F");
}

TEST_F(MainFormTest, TheUndisplayedMainMenuHoldsItsItems)
{
    TMenuItem* root = Form->MainMenu1->Items();
    // Six top-level items; only the first and the fifth are compared, by identity and by caption.
    ASSERT_EQ(root->Count(), 6);
    const TShortCut ctrlV = ShortCut('V', ssCtrl);
    // New Image From Clipboard shares Ctrl+V with Paste New Image and with the EditPaste action.
    ExpectMenu(Form->MenuFile, {{"New Image From &Clipboard...", true, ctrlV},
                                {"&Open Image...", true, ShortCut('O', ssCtrl)},
                                {"Save &As...", true, ShortCut('S', ssCtrl)},
                                {"-", true, 0},
                                {"E&xit", true, ShortCut(VK_F4, ssAlt)}});
    // Undo and Redo items are expected disabled while their actions report enabled.
    ExpectMenu(Form->miEdit, {{"&Undo", false, ShortCut('Z', ssCtrl)},
                              {"&Redo", false, ShortCut('Z', ssCtrl | ssShift)},
                              {"-", true, 0},
                              {"&Copy Image", true, ShortCut('C', ssCtrl)},
                              {"&Paste New Image", true, ctrlV}});
    ExpectMenu(Form->View1, {{"Zoom &In", true, 0}, {"Zoom &Out", true, 0}});
    ExpectMenu(Form->Image1, {{"Re&size...", true, 0}});
    ExpectMenu(Form->MenuFilter, {{"Last &Filter", false, ShortCut('F', ssCtrl)}, {"-", true, 0}});
    ExpectMenu(Form->MenuHelp, {{"&Talvenor Website", true, 0},
                                {"&Support Pages", true, 0},
                                {"-", true, 0},
                                {"About Velvane...", true, 0},
                                {"-", true, 0}});
    EXPECT_EQ(root->Items(0), Form->MenuFile);
    EXPECT_EQ(Stripped(root->Items(4)->Caption()), "Filters");
}

// ---- first activation --------------------------------------------------------------------------

struct SizingCase {
    // Work area as left, top, right and bottom.
    TRect WorkArea;
    // Window width asked for; it may exceed the work area.
    int Width;
    TRect Expected;
};

class FirstActivationTest : public MainFormTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(FirstActivationTest, BoundsFollowTheWorkArea)
{
    const SizingCase& c = GetParam();
    // The cases are arithmetic on the work area alone, without any window.
    EXPECT_EQ(TMainForm::FirstActivationBounds(c.WorkArea, c.Width), c.Expected);
}

// Expected numbers: left is (area width − 755) / 2 rounded down, (1280 − 755) / 2 = 262, and 0
// when the window is wider; height is 94% of the area's height rounded down and the top centres
// it, so 1000 gives 940 and (1000 − 940) / 2 = 30, and 1050 gives 987 and 31.
INSTANTIATE_TEST_SUITE_P(WorkAreas, FirstActivationTest,
                         ::testing::Values(SizingCase{Rect(0, 0, 1280, 1000), 755, Bounds(262, 30, 755, 940)},
                                           SizingCase{Rect(0, 0, 600, 1000), 755,
                                                      Bounds(0, 30, 755, 940)},  // wider than the work area
                                           SizingCase{Rect(0, 40, 1024, 768), 755,
                                                      Bounds(134, 22, 755, 684)},  // the area's own top is not added
                                           SizingCase{Rect(0, 0, 1920, 1050), 755, Bounds(582, 31, 755, 987)}));

TEST_F(MainFormTest, TheFirstActivationSizesAndMaximisesLaterOnesDoNot)
{
    const TRect area = Rect(0, 0, 1280, 1000);
    // Fixes the work area the first activation reads, so the result does not depend on the test
    // machine's screen.
    Screen->OverrideWorkArea(&area);
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    Form->FormActivate(Form);  // in case another program's window kept the activation
    EXPECT_EQ(Form->WindowState(), wsMaximized);
    // The restored bounds are those of the first sizing case, kept behind the maximised state.
    EXPECT_EQ(Form->RestoredBounds(), Bounds(262, 30, 755, 940));

    // Back to normal and moved, so a second sizing would show as changed bounds.
    Form->SetWindowState(wsNormal);
    DrainMessages();
    Form->SetBounds(10, 20, 800, 500);
    // A later activation must leave both the state and the new bounds alone.
    Form->FormActivate(Form);
    EXPECT_EQ(Form->WindowState(), wsNormal);
    EXPECT_EQ(Form->BoundsRect(), Bounds(10, 20, 800, 500));
}

TEST_F(MainFormTest, AnUnreadableArgumentIsTriedOnceThoughItsErrorBoxReactivatesTheWindow)
{
    // Closing the error box hands the activation back to the main window; that activation must
    // not count as the first one again, or the box would come back for ever.
    TTempFolder temp;
    // A file that exists but cannot be read as an image.
    const std::string bad = temp.Path() + "\\damaged.png";
    {
        HANDLE f = CreateFileA(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, "\x89PNG\r\n\x1a\nnot an image at all", 28, &written, nullptr);
        CloseHandle(f);
    }
    // The file is handed over as a program argument, which the first activation tries to open.
    Application->Arguments = {bad};
    std::vector<TShownBox> boxes;
    {
        TBoxWatcher watcher;
        // Set by the test when it is done; atomic because the breaker thread polls it.
        std::atomic<bool> stop{false};
        // Should the box keep coming back, the file goes after the second one so that the test ends.
        std::thread breaker([&] {
            while (!stop) {
                if (watcher.Boxes().size() >= 2)
                    DeleteFileA(bad.c_str());
                Sleep(5);
            }
        });
        Form->Show();
        SetActiveWindow(Form->Handle());
        DrainMessages();
        Form->FormActivate(Form);  // in case another program's window kept the activation
        DrainMessages();
        // A late second box gets 100 ms to show before the watcher stops.
        Sleep(100);
        DrainMessages();
        // The thread is stopped and joined before the watcher's boxes are read and before the
        // watcher goes out of scope.
        stop = true;
        breaker.join();
        boxes = watcher.Boxes();
    }
    // Cleared so the argument does not reach later tests.
    Application->Arguments.clear();
    EXPECT_TRUE(OneBoxContaining(boxes, "Open Image", bad));
    // The failing open does not keep the first activation from maximising.
    EXPECT_EQ(Form->WindowState(), wsMaximized);
}

// ---- the collapsing ribbon ---------------------------------------------------------------------

TEST_F(MainFormTest, TabCollapsesTheRibbonAndTabAgainBringsItBackWhole)
{
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    // Expanded, the MDI client starts below the 122-pixel ribbon.
    const int clientTopExpanded = 122;
    RECT client;
    auto mdiTop = [&] {
        GetWindowRect(Form->ClientHandle(), &client);
        // The client window's rectangle is mapped into the main window's client coordinates, so
        // its top compares with the ribbon height.
        MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&client), 2);
        return static_cast<int>(client.top);
    };
    EXPECT_EQ(mdiTop(), clientTopExpanded);

    // Tab is the CollapseToolbar shortcut; one press collapses.
    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_TAB, 0);
    Application->ProcessMessages();
    // Collapsed, the pager keeps only its 24-pixel tab row, equal to TabHeight, and the MDI client
    // moves up to it.
    EXPECT_EQ(Form->AdvToolBarPager->Height(), 24);
    EXPECT_TRUE(Form->AdvToolBarPager->Collapsed());
    // The status bar and the shape button are hidden while collapsed, both as properties and as
    // windows.
    EXPECT_FALSE(Form->StatusBar->Visible());
    EXPECT_FALSE(Form->AdvShapeButton->Visible());
    EXPECT_FALSE(IsWindowVisible(Form->StatusBar->Handle()));
    EXPECT_EQ(mdiTop(), 24);

    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_TAB, 0);
    Application->ProcessMessages();
    // A second Tab brings back all 122 pixels and every hidden control, windows included.
    EXPECT_EQ(Form->AdvToolBarPager->Height(), 122);
    EXPECT_FALSE(Form->AdvToolBarPager->Collapsed());
    EXPECT_TRUE(Form->StatusBar->Visible());
    EXPECT_TRUE(Form->AdvShapeButton->Visible());
    EXPECT_TRUE(IsWindowVisible(Form->StatusBar->Handle()));
    EXPECT_TRUE(IsWindowVisible(Form->AdvShapeButton->Handle()));
    EXPECT_EQ(mdiTop(), 122);
}

// ---- shortcuts ---------------------------------------------------------------------------------

TEST_F(MainFormTest, CtrlVRunsThePasteActionOnceAndNoMainMenuItem)
{
    int pastes = 0, menuClicks = 0;
    // Two main menu items show Ctrl+V as well, so the counters tell which handler the key reached.
    Form->EditPaste->OnExecute = [&](TObject*) { ++pastes; };
    Form->miNewFromClipboard->OnClick = [&](TObject*) { ++menuClicks; };
    Form->miPasteAsNewImage1->OnClick = [&](TObject*) { ++menuClicks; };
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    {
        // The V is posted and processed inside this block, while ctrl exists.
        TKeysDown ctrl({VK_CONTROL, VK_LCONTROL});
        PostMessageA(Form->Handle(), WM_KEYDOWN, 'V', 0);
        Application->ProcessMessages();
    }
    EXPECT_EQ(pastes, 1);
    EXPECT_EQ(menuClicks, 0);
}

TEST_F(MainFormTest, TheProgramsManifestBindsVersion6OfTheCommonControls)
{
    // The common controls in use come from the side-by-side assembly that the manifest names.
    HMODULE comctl = GetModuleHandleA("comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    char path[MAX_PATH] = {};
    // GetModuleFileName gives the full path of the comctl32 copy loaded into the process.
    GetModuleFileNameA(comctl, path, MAX_PATH);
    std::string lower = path;
    // Lowercased so the case of the folder name does not matter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    EXPECT_NE(lower.find("microsoft.windows.common-controls"), std::string::npos) << path;
    EXPECT_NE(lower.find("_6.0."), std::string::npos) << path;
}

// ---- drop-down buttons -------------------------------------------------------------------------

struct DropDownCase {
    const char* Button;
    const char* FirstItem;
};

class DropDownTest : public MainFormTest, public ::testing::WithParamInterface<DropDownCase> {};

TEST_P(DropDownTest, AClickOpensTheMenuAndRunsThePickedItem)
{
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    // Found by component name, so each case picks its own button.
    auto* button = dynamic_cast<TAdvGlowMenuButton*>(Form->FindComponent(GetParam().Button));
    ASSERT_NE(button, nullptr);
    // The first enabled item, and how many arrow presses reach it (disabled items are stepped on too).
    TMenuItem* first = nullptr;
    int downs = 0;
    // For Filters, the disabled Last Filter and then Get More Plugin Filters give downs 2; for
    // Rotate, downs 1.
    for (int i = 0; i < button->DropDownMenu->Items()->Count() && !first; ++i) {
        TMenuItem* item = button->DropDownMenu->Items()->Items(i);
        if (item->IsLine())
            continue;
        ++downs;
        if (item->Enabled())
            first = item;
    }
    ASSERT_NE(first, nullptr);
    // The first enabled item's caption, accelerator mark included.
    EXPECT_EQ(first->Caption(), GetParam().FirstItem);
    int picked = 0;
    // Counts picks; the item's own handler is replaced.
    first->OnClick = [&](TObject*) { ++picked; };
    // The keys wait in the queue; the menu's own loop takes them once it shows.
    for (int i = 0; i < downs; ++i)
        PostMessageA(Form->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    // Sent, so the button handles the press at once and opens its menu, whose loop then takes the
    // keys posted above.
    SendMessageA(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageA(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    DrainMessages();
    // Exactly one pick: the keys reached the menu once.
    EXPECT_EQ(picked, 1);
}

// Rotate's first item is enabled at once, Filters steps over the disabled Last Filter, and Help
// starts with the website item.
INSTANTIATE_TEST_SUITE_P(Buttons, DropDownTest,
                         ::testing::Values(DropDownCase{"AdvGlowMenuButton3", "Rotate Left 90 Degrees"},
                                           DropDownCase{"AdvGlowMenuButton2", "&Get More Plugin Filters..."},
                                           DropDownCase{"AdvGlowMenuButton1", "&Talvenor Website"}));

TEST_F(MainFormTest, AnErrorOfAPickedDropDownItemLeavesItsButtonReleased)
{
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    TAdvGlowMenuButton* button = Form->AdvGlowMenuButton2;  // Filters
    // The handler throws, so the error leaves the menu pick.
    Form->miGetMorePluginFilters->OnClick = [](TObject*) { throw Exception("The plug-in failed"); };
    std::vector<TShownBox> boxes;
    {
        TBoxWatcher watcher;
        // Two arrow presses reach "Get More Plugin Filters..." (the disabled "Last Filter" is stepped on).
        PostMessageA(Form->Handle(), WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(Form->Handle(), WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(Form->Handle(), WM_KEYDOWN, VK_RETURN, 0);
        // The same click as in the drop-down test, sent after the keys are queued.
        SendMessageA(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        SendMessageA(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        DrainMessages();
        boxes = watcher.Boxes();
    }
    // The box carries the main window's caption and the message with a full stop added.
    ASSERT_TRUE(OneBox(boxes, "Talvenor Velvane", "The plug-in failed."));
    EXPECT_FALSE(button->Down());
}

// ---- closing -----------------------------------------------------------------------------------

TEST_F(MainFormTest, ExitEndsTheLoopAndStopsAcceptingDroppedFiles)
{
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    EXPECT_TRUE(GetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    Form->ClickExit(Form);
    // Checked right after ClickExit returns, with no message pumped in between.
    EXPECT_FALSE(GetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    MSG msg;
    bool quit = false;
    // Every queued message is taken off, so WM_QUIT is found wherever it sits in the queue.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        quit = quit || msg.message == WM_QUIT;
    // A quit message was posted, which ends the message loop.
    EXPECT_TRUE(quit);
}

// ---- the error box ---------------------------------------------------------------------------

TEST_F(MainFormTest, AnExceptionFromACommandIsShownAndTheWindowStaysOpen)
{
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    Form->CollapseToolbar->OnExecute = [](TObject*) { throw Exception("The ribbon is stuck"); };
    std::vector<TShownBox> boxes;
    {
        TBoxWatcher watcher;
        // Tab runs CollapseToolbar through its shortcut, reaching the throwing handler.
        PostMessageA(Form->Handle(), WM_KEYDOWN, VK_TAB, 0);
        Application->ProcessMessages();
        // Boxes are taken before the watcher goes out of scope.
        boxes = watcher.Boxes();
    }
    ASSERT_TRUE(OneBox(boxes, "Talvenor Velvane", "The ribbon is stuck."));
    // The exception ends only the command; the main window stays shown.
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
}

}  // namespace
