// The controls of our class-library layer on real windows: alignment and sizes, the up-down, group
// box, edit, radio button, check box and check list.
#include <gtest/gtest.h>

#include "LayerFixture.h"
#include "vcl/CheckLst.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"
#include "win32/WinHandles.h"

namespace {

using vcl_layer::LayerTest;

// ---- layout ----------------------------------------------------------------------------------

TEST_F(LayerTest, AlignedControlsShareTheClientAreaInOrder)
{
    TForm form(nullptr);
    form.SetClientSize(400, 300);
    auto* top = new TCustomControl(&form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    top->SetParent(&form);
    auto* bottom = new TStatusBar(&form);
    bottom->SetParent(&form);
    auto* fill = new TCustomControl(&form);
    fill->SetAlign(alClient);
    fill->SetParent(&form);
    form.Show();

    EXPECT_EQ(form.ClientWidth(), 400);
    EXPECT_EQ(form.ClientHeight(), 300);
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 30));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 281, 400, 300));
    EXPECT_EQ(fill->BoundsRect(), Rect(0, 30, 400, 281));

    bottom->Hide();
    EXPECT_EQ(fill->BoundsRect(), Rect(0, 30, 400, 300));
    top->SetHeight(24);
    EXPECT_EQ(fill->BoundsRect(), Rect(0, 24, 400, 300));
}

TEST_F(LayerTest, AutoSizeFitsTheControlsInsideTheBorderWidth)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsDialog);
    form.SetBorderWidth(4);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("Applying Filter Blur...");
    auto* bar = new TProgressBar(&form);
    bar->SetBounds(0, 18, 246, 12);
    bar->SetParent(&form);
    form.SetAutoSize(true);
    form.Show();
    EXPECT_EQ(form.ClientWidth(), 246);
    EXPECT_EQ(form.ClientHeight(), 30);
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 246 + 8);
    EXPECT_EQ(client.bottom, 30 + 8);
}

TEST_F(LayerTest, FormsArePlacedAsTheirPositionSays)
{
    TForm owner(nullptr);
    owner.SetBounds(100, 100, 400, 300);
    owner.Show();
    TForm centred(&owner);
    centred.SetBounds(0, 0, 200, 100);
    centred.SetPosition(poOwnerFormCenter);
    centred.Show();
    EXPECT_EQ(centred.Left(), 200);
    EXPECT_EQ(centred.Top(), 200);

    TForm screen(nullptr);
    screen.SetBounds(0, 0, 200, 100);
    screen.SetPosition(poScreenCenter);
    screen.Show();
    EXPECT_EQ(screen.Left(), (Screen->Width() - 200) / 2);
    EXPECT_EQ(screen.Top(), (Screen->Height() - 100) / 2);
}

TEST_F(LayerTest, FormsFillWhatNoControlCoversWithTheirColour)
{
    for (TColor colour : {clBtnFace, TColor(RGB(200, 30, 40))}) {
        TForm form(nullptr);
        form.SetBounds(0, 0, 200, 100);
        form.SetColor(colour);
        form.Show();
        const win32::WindowDC screen(nullptr);
        const win32::MemoryDC dc(screen.get());
        const win32::Bitmap bmp(CreateCompatibleBitmap(screen.get(), 8, 8));
        const win32::SelectedObject selected(dc.get(), bmp.get());
        PatBlt(dc.get(), 0, 0, 8, 8, BLACKNESS);
        EXPECT_NE(SendMessageA(form.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0), 0);
        EXPECT_EQ(GetPixel(dc.get(), 4, 4), ColorToRGB(colour));
    }
}

// The arrows stand beside the edit they step, as tall as it, and the edit keeps its whole width
// (inside it they would hide the last digits); whether the edit has a window yet or not.
TEST_F(LayerTest, AnUpDownStandsBesideItsAssociate)
{
    for (bool showFirst : {false, true}) {
        SCOPED_TRACE(showFirst ? "associated after the windows exist" : "associated before");
        TForm form(nullptr);
        form.SetClientSize(226, 146);
        auto* edit = new TEdit(&form);
        edit->SetBounds(48, 8, 41, 21);
        edit->SetParent(&form);
        auto* arrows = new TUpDown(&form);
        arrows->Min = 1;
        arrows->Max = 30000;
        arrows->Thousands = false;
        arrows->SetParent(&form);
        if (showFirst)
            form.Show();
        arrows->SetAssociate(edit);
        arrows->SetPosition(300);
        form.Show();

        EXPECT_EQ(edit->BoundsRect(), Rect(48, 8, 89, 29));
        EXPECT_EQ(arrows->Left(), 89);
        EXPECT_EQ(arrows->Top(), 8);
        EXPECT_EQ(arrows->Height(), 21);
        RECT editWindow;
        RECT arrowsWindow;
        GetWindowRect(edit->Handle(), &editWindow);
        GetWindowRect(arrows->Handle(), &arrowsWindow);
        EXPECT_EQ(editWindow.right - editWindow.left, 41);
        EXPECT_EQ(arrowsWindow.left, editWindow.right);
        EXPECT_EQ(arrowsWindow.bottom - arrowsWindow.top, 21);
        EXPECT_EQ(edit->Text(), "300");
    }
}

// A frame made before the radio buttons it surrounds lies below them (they clip their siblings, so
// a frame on top would hide them) and its inside shows the form's colour, not what was there.
TEST_F(LayerTest, AGroupBoxLiesBehindItsControlsAndShowsTheFormColour)
{
    const TColor formColour = TColor(RGB(200, 30, 40));
    TForm form(nullptr);
    form.SetBounds(100, 100, 260, 180);
    form.SetColor(formColour);
    auto* frame = new TGroupBox(&form);
    frame->SetBounds(16, 32, 193, 73);
    frame->SetParent(&form);
    auto* radio = new TRadioButton(&form);
    radio->SetBounds(28, 42, 170, 17);
    radio->SetCaption("Keep");
    radio->SetParent(&form);
    form.Show();
    auto* late = new TRadioButton(&form);  // made while the frame already has its window
    late->SetBounds(28, 61, 170, 17);
    late->SetParent(&form);
    late->HandleNeeded();
    UpdateWindow(form.Handle());
    DrainMessages();

    for (HWND w : {radio->Handle(), late->Handle()}) {
        bool frameBelow = false;
        for (HWND next = GetWindow(w, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
            frameBelow = frameBelow || next == frame->Handle();
        EXPECT_TRUE(frameBelow);
    }

    const win32::WindowDC dc(form.Handle());
    // Inside the frame, below the buttons: the form's colour.
    EXPECT_EQ(GetPixel(dc.get(), 100, 92), ColorToRGB(formColour));
    // Right end of the first button (no text there): the button's own background is drawn.
    EXPECT_EQ(GetPixel(dc.get(), 190, 50), GetSysColor(COLOR_BTNFACE));
}

// Margins set on an edit survive the fonts it gets later (the control resets its own on each font).
TEST_F(LayerTest, EditMarginsOutliveFontChanges)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetBounds(48, 8, 41, 21);
    edit->SetMargins(1, 2);
    edit->SetParent(&form);
    form.Show();
    auto margins = [edit] { return static_cast<DWORD>(SendMessageA(edit->Handle(), EM_GETMARGINS, 0, 0)); };
    EXPECT_EQ(margins(), static_cast<DWORD>(MAKELONG(1, 2)));
    form.Font()->SetHeight(-20);
    form.FontChanged();
    EXPECT_EQ(margins(), static_cast<DWORD>(MAKELONG(1, 2)));
}

// A radio button runs its click when it becomes checked, by a click or in code, and not when a
// checked button is clicked again; checking one unchecks the others of its parent.
TEST_F(LayerTest, ARadioButtonClicksOnlyWhenItBecomesChecked)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 260, 180);
    TRadioButton* buttons[2] = {};
    int clicks[2] = {};
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new TRadioButton(&form);
        buttons[i]->SetBounds(28, 20 + 20 * i, 170, 17);
        buttons[i]->SetParent(&form);
        buttons[i]->OnClick = [&clicks, i](TObject*) { ++clicks[i]; };
    }
    form.Show();
    auto click = [](TRadioButton* b) { SendMessageA(b->Handle(), BM_CLICK, 0, 0); };
    auto shown = [](TRadioButton* b) { return SendMessageA(b->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; };

    click(buttons[0]);
    EXPECT_EQ(clicks[0], 1);
    EXPECT_TRUE(buttons[0]->Checked());
    EXPECT_TRUE(shown(buttons[0]));
    click(buttons[0]);
    click(buttons[0]);
    EXPECT_EQ(clicks[0], 1);
    EXPECT_TRUE(shown(buttons[0]));

    click(buttons[1]);
    EXPECT_EQ(clicks[1], 1);
    EXPECT_FALSE(buttons[0]->Checked());
    EXPECT_FALSE(shown(buttons[0]));
    EXPECT_TRUE(shown(buttons[1]));

    buttons[0]->SetChecked(true);  // in code: a change, so a click
    EXPECT_EQ(clicks[0], 2);
    EXPECT_FALSE(buttons[1]->Checked());
    buttons[0]->SetChecked(true);
    buttons[1]->SetChecked(false);
    EXPECT_EQ(clicks[0], 2);
    EXPECT_EQ(clicks[1], 1);
}

// A check box shows the mark set before its window existed, toggles and clicks on every click in
// its window, reads the mark back from the window, and runs no click when set in code.
TEST_F(LayerTest, ACheckBoxKeepsItsMarkAndClicksOnEveryToggle)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 260, 120);
    auto* box = new TCheckBox(&form);
    box->SetChecked(true);
    box->SetParent(&form);
    int clicks = 0;
    box->OnClick = [&clicks](TObject*) { ++clicks; };
    form.Show();
    auto shown = [box] { return SendMessageA(box->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    EXPECT_TRUE(shown());

    SendMessageA(box->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(box->Checked());
    SendMessageA(box->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(box->Checked());

    box->SetChecked(false);
    EXPECT_FALSE(shown());
    EXPECT_EQ(clicks, 2);
}

// ---- check list ------------------------------------------------------------------------------

TEST_F(LayerTest, CheckListBoxTogglesAMarkWhenItsBoxIsClicked)
{
    TForm form(nullptr);
    form.SetClientSize(315, 259);
    auto* list = new TCheckListBox(&form);
    list->SetBounds(8, 8, 297, 209);
    list->SetParent(&form);
    list->AddItem("Velvane");
    list->AddItem("Other");
    list->SetChecked(1, true);
    form.Show();
    EXPECT_FALSE(list->Checked(0));
    SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SendMessageA(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    EXPECT_TRUE(list->Checked(0));
    EXPECT_TRUE(list->Checked(1));
    EXPECT_EQ(list->Items(0), "Velvane");
}

}  // namespace
