// Our class-library layer on real windows: the error box, shortcuts, alignment, MDI, modal forms,
// menus, registry access and the small helpers.
#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "KeysDown.h"
#include "gr32/GR32_Image.h"
#include "VclTestSupport.h"
#include "tms/AdvToolBar.h"
#include "vcl/ActnList.h"
#include "vcl/CheckLst.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Registry.h"
#include "vcl/StdCtrls.h"

#include <memory>
#include <stdexcept>

namespace {

// Each test starts with the same shared Application: the title "Layer Test" that error boxes must
// carry, no main form, no exception handler, and an empty message queue so nothing posted by an
// earlier test is handled in this one.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->SetTitle("Layer Test");
        Application->SetMainForm(nullptr);
        Application->OnException = nullptr;
        DrainMessages();
    }
    // Most tests make their forms on the stack and some make one the main form, so the main form
    // is cleared before those forms are destroyed, and messages they left behind are drained.
    void TearDown() override
    {
        Application->SetMainForm(nullptr);
        DrainMessages();
    }
};

// ---- the application's error box -------------------------------------------------------------

struct ErrorCase {
    // Names the instance: the suite's name generator returns it, so each label must be unique and
    // usable as a test name.
    const char* Label;
    // Run inside the button's click handler, so whatever it throws leaves an event handler.
    std::function<void()> Raise;
    // False for the silent kind: then no box may appear at all.
    bool BoxExpected;
    // The expected box text; a period is added when the message lacks one, so "Disk is on fire"
    // shows as "Disk is on fire." while "plain text." stays unchanged.
    const char* Text;
};

class ErrorBoxTest : public LayerTest, public ::testing::WithParamInterface<ErrorCase> {};

// Clicking twice shows that the first exception did not break the message loop. Each click must
// raise its own box, and the first box carries the application title.
TEST_P(ErrorBoxTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn)
{
    const ErrorCase& c = GetParam();
    TForm form(nullptr);
    form.SetBounds(50, 50, 300, 200);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        ++clicks;
        c.Raise();
    };
    form.Show();
    std::vector<TShownBox> boxes;
    {
        TBoxWatcher watcher;
        // SendMessageA runs the click handler synchronously, so the exception is raised and
        // reported before the call returns.
        SendMessageA(button->Handle(), BM_CLICK, 0, 0);
        SendMessageA(button->Handle(), BM_CLICK, 0, 0);
        // The boxes are read while the watcher still lives, inside its scope.
        boxes = watcher.Boxes();
    }
    EXPECT_EQ(clicks, 2);  // the second click still reaches its handler
    if (!c.BoxExpected) {
        EXPECT_TRUE(boxes.empty());
        return;
    }
    // ASSERT stops the test here, so the two boxes indexed below exist.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Caption, "Layer Test");
    EXPECT_EQ(boxes[0].Text(), c.Text);
}

// Three kinds that are reported (a library exception with text, one with a fixed message, a
// std::exception) and EAbort, which must raise no box.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorBoxTest,
    ::testing::Values(ErrorCase{"Exception", [] { throw Exception("Disk is on fire"); }, true, "Disk is on fire."},
                      ErrorCase{"RangeError", [] { throw ERangeError(); }, true, "Range check error."},
                      ErrorCase{"StdException", [] { throw std::runtime_error("plain text."); }, true, "plain text."},
                      ErrorCase{"Abort", [] { throw EAbort(); }, false, ""}),
    [](const auto& info) { return std::string(info.param.Label); });

// Application->Initialize installs a process-wide unhandled-exception filter. The test calls that
// filter directly with a forged access violation and expects a box with the application title and
// the code in hex, and an answer that lets the process end.
TEST_F(LayerTest, AFaultOutsideTheHandlersGetsALastChanceReport)
{
    // Arguments are copied and put back around Initialize so that the call leaves them as they
    // were.
    const std::vector<std::string> arguments = Application->Arguments;
    Application->Initialize();
    Application->Arguments = arguments;
    // Setting a null filter returns the installed one; setting it again straight after reads the
    // filter without changing it.
    LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    ASSERT_NE(filter, nullptr);

    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(0x1234);
    CONTEXT context{};
    // A zeroed CONTEXT is enough here: the filter is expected only to report the record's code,
    // not to unwind.
    EXCEPTION_POINTERS pointers{&record, &context};
    std::vector<TShownBox> boxes;
    LONG answer;
    {
        TBoxWatcher watcher;
        // Called directly, not through a real fault, so the boxes it shows are caught by the
        // watcher and the test survives.
        answer = filter(&pointers);
        boxes = watcher.Boxes();
    }
    EXPECT_EQ(answer, EXCEPTION_EXECUTE_HANDLER);
    // C0000005 is the hex form of EXCEPTION_ACCESS_VIOLATION, the code set in the record.
    ASSERT_TRUE(OneBoxContaining(boxes, "Layer Test", "C0000005"));
    // The filter is removed so that no later test runs with it installed.
    SetUnhandledExceptionFilter(nullptr);
}

// ---- shortcuts -------------------------------------------------------------------------------

TEST_F(LayerTest, ShortCutTextNamesModifiersAndKeys)
{
    // Modifier names come before the key, in the order Shift, Ctrl, Alt, as the next line shows.
    EXPECT_EQ(ShortCutToText(ShortCut('V', ssCtrl)), "Ctrl+V");
    EXPECT_EQ(ShortCutToText(ShortCut('Z', ssCtrl | ssShift)), "Shift+Ctrl+Z");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_F4, ssAlt)), "Alt+F4");
    // Numeric-keypad keys get a "Num" prefix so they read differently from the main-keyboard keys.
    EXPECT_EQ(ShortCutToText(ShortCut(VK_ADD, 0)), "Num +");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_SUBTRACT, 0)), "Num -");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_TAB, 0)), "Tab");
    // A zero shortcut stands for no shortcut and gives empty text.
    EXPECT_EQ(ShortCutToText(0), "");
}

// A shortcut runs its action only when all of these hold: the key matches, the main form is the
// active window, that window is enabled, and the action is enabled. Each step breaks one of these
// and expects the count to stay at 1.
TEST_F(LayerTest, ActionShortcutsActOnlyWhileTheMainWindowIsActive)
{
    TForm main(nullptr);
    main.SetBounds(10, 10, 400, 300);
    Application->SetMainForm(&main);
    auto* list = new TActionList(&main);
    // The list must be registered with the form; this is how the form finds the shortcuts for the
    // keys that reach it.
    main.AddActionList(list);
    auto* action = new TAction(&main);
    action->SetShortCut(ShortCut('K', ssCtrl));
    action->SetActionList(list);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    main.Show();
    SetActiveWindow(main.Handle());
    DrainMessages();

    // The posted WM_KEYDOWN messages carry only the key, so ctrl supplies Ctrl held down for the
    // rest of the test.
    TKeysDown ctrl({VK_CONTROL, VK_LCONTROL});
    PostMessageA(main.Handle(), WM_KEYDOWN, 'K', 0);
    // PostMessageA only queues the message, so ProcessMessages is needed to deliver it before the
    // count is checked.
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);

    PostMessageA(main.Handle(), WM_KEYDOWN, 'J', 0);  // another key: nothing
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);

    TForm other(nullptr);
    other.SetBounds(500, 10, 200, 100);
    other.Show();
    // With the second form active, the same key reaches that form, so the main form's shortcut
    // must stay silent.
    SetActiveWindow(other.Handle());
    DrainMessages();
    PostMessageA(other.Handle(), WM_KEYDOWN, 'K', 0);
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);

    SetActiveWindow(main.Handle());
    DrainMessages();
    EnableWindow(main.Handle(), FALSE);  // as while a modal form shows
    PostMessageA(main.Handle(), WM_KEYDOWN, 'K', 0);
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);
    // Enabled again before the last step, so that only the disabled action can keep this next key
    // from running.
    EnableWindow(main.Handle(), TRUE);

    action->SetEnabled(false);
    PostMessageA(main.Handle(), WM_KEYDOWN, 'K', 0);
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);
}

// A control whose first Fails paints raise an error; it notes the DC it was given to draw on.
class TFailingPaint : public TCustomControl {
public:
    // Fails is how many paints raise before painting starts to succeed.
    TFailingPaint(TComponent* AOwner, int Fails) : TCustomControl(AOwner), FFails(Fails) {}
    // Counts every paint, the failing ones included.
    int Paints = 0;
    // The DC handed to the last paint, kept so the test can check afterwards that the handle no
    // longer exists.
    HDC LastDc = nullptr;
protected:
    void Paint(HDC Dc, const RECT&) override
    {
        LastDc = Dc;
        // Pre-increment: with Fails 1, the first paint makes Paints 1 (1 <= 1) and raises, and the
        // second makes Paints 2 and returns normally.
        if (++Paints <= FFails)
            throw Exception("Cannot draw");
    }
private:
    // Fixed at construction.
    int FFails;
};

// A paint that raises must give exactly one box, must not leak its drawing DC, and must still mark
// the window as painted; otherwise the window would ask to be painted again and each retry would
// show another box.
TEST_F(LayerTest, APaintThatRaisesIsReportedOnceAndFreesItsDrawingSurface)
{
    TForm form(nullptr);
    form.SetBounds(50, 50, 300, 200);
    auto* view = new TFailingPaint(&form, 1);
    view->SetAlign(alClient);
    view->SetParent(&form);
    std::vector<TShownBox> boxes;
    {
        TBoxWatcher watcher;
        form.Show();
        DrainMessages();
        boxes = watcher.Boxes();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text(), "Cannot draw.");
    EXPECT_EQ(view->Paints, 1);
    ASSERT_NE(view->LastDc, nullptr);
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(view->LastDc), 0u);  // the memory DC is gone, not leaked
    // No update region remains, so the failed paint still validated the window and no second paint
    // is pending, which also matches Paints staying at 1.
    EXPECT_FALSE(GetUpdateRect(view->Handle(), nullptr, FALSE));
}

// The image view's handlers report into the application's one handler, as the controls' do: the
// sender is the view, and an exception of no known kind is reported as well.
TEST_F(LayerTest, TheImageViewReportsItsExceptionsThroughTheApplication)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 240);
    form.Show();
    TImgView32 view;
    // The view's window is made directly as a child of the form's handle, at 200x150 in its
    // top-left corner.
    view.CreateHandle(form.Handle(), Bounds(0, 0, 200, 150));
    std::vector<std::pair<TObject*, std::string>> reports;
    Application->OnException = [&reports](TObject* Sender, const std::exception& E) {
        reports.emplace_back(Sender, E.what());
    };
    view.OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int, TCustomLayer*) {
        throw std::runtime_error("The view failed");
    };
    view.OnKeyDown = [](TObject*, WORD&, TShiftState) { throw 42; };
    SendMessageA(view.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(view.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Both messages are sent, so both reports arrive synchronously, in this order, before the
    // comparison.
    SendMessageA(view.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    const auto* sender = static_cast<TObject*>(&view);
    EXPECT_EQ(reports,
              (std::vector<std::pair<TObject*, std::string>>{{const_cast<TObject*>(sender), "The view failed"},
                                                             {const_cast<TObject*>(sender), "Unknown exception"}}));
}

// ---- layout ----------------------------------------------------------------------------------

TEST_F(LayerTest, AlignedControlsShareTheClientAreaInOrder)
{
    // Worked example: a 400x300 client, the top control takes 30 rows, the status bar keeps its
    // own height at the bottom (281..300, so 19 rows), and the client-aligned control gets what is
    // left, 30..281.
    TForm form(nullptr);
    form.SetClientSize(400, 300);
    auto* top = new TCustomControl(&form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    top->SetParent(&form);
    // Set to no alignment here, so a status bar aligns itself to the bottom.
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

    // Hiding the bottom bar and shrinking the top control each realign at once, with no message
    // draining: the fill grows to 300 and then starts at 24.
    bottom->Hide();
    EXPECT_EQ(fill->BoundsRect(), Rect(0, 30, 400, 300));
    top->SetHeight(24);
    EXPECT_EQ(fill->BoundsRect(), Rect(0, 24, 400, 300));
}

// The progress bar spans x 0..246 and y 18..30, so auto size makes the client area 246x30 and
// reports that size inside the border. The window's real client area is larger by the border width
// on both sides: 4 + 4 = 8.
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

// Owner-centred placement: the owner spans 100..500 by 100..400, so its centre is (300, 250) and a
// 200x100 form goes to (300-100, 250-50) = (200, 200). Screen centring halves the free screen
// space in the same way.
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
    // One system colour, which ColorToRGB must resolve, and one plain RGB colour.
    for (TColor colour : {clBtnFace, TColor(RGB(200, 30, 40))}) {
        TForm form(nullptr);
        form.SetBounds(0, 0, 200, 100);
        form.SetColor(colour);
        form.Show();
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
        HGDIOBJ old = SelectObject(dc, bmp);
        // The bitmap is filled black first, so finding the form's colour afterwards proves the
        // erase painted it.
        PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
        // A non-zero answer to WM_ERASEBKGND tells Windows that the background was erased.
        EXPECT_NE(SendMessageA(form.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
        EXPECT_EQ(GetPixel(dc, 4, 4), ColorToRGB(colour));
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
}

// The arrows stand beside the edit they step, as tall as it, and the edit keeps its whole width
// (inside it they would hide the last digits); whether the edit has a window yet or not.
TEST_F(LayerTest, AnUpDownStandsBesideItsAssociate)
{
    // Both orders are run: associating before any window exists, and associating after the form is
    // shown, so that the placement is done both from stored bounds and from live windows.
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

        // The edit keeps 48..89 and height 21, so the arrows begin at its right edge, 89, on the
        // same top line, 8, with the same height, 21.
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
        // Setting the position writes into the associate; with Thousands off, 300 appears as plain
        // "300".
        EXPECT_EQ(edit->Text(), "300");
    }
}

// A frame made before the radio buttons it surrounds lies below them (they clip their siblings, so
// a frame on top would hide them) and its inside shows the form's colour, not what was there.
TEST_F(LayerTest, AGroupBoxLiesBehindItsControlsAndShowsTheFormColour)
{
    // The same non-system colour as the erase test, so a leftover default background would not
    // match it.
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
    // This button comes after the frame already has its window, so the test also covers a control
    // inserted later in the stacking order.
    auto* late = new TRadioButton(&form);  // made while the frame already has its window
    late->SetBounds(28, 61, 170, 17);
    late->SetParent(&form);
    // The window is forced into existence now, because the stacking check below reads real
    // handles.
    late->HandleNeeded();
    UpdateWindow(form.Handle());
    DrainMessages();

    for (HWND w : {radio->Handle(), late->Handle()}) {
        bool frameBelow = false;
        // GW_HWNDNEXT walks downward in the stacking order, so meeting the frame means it lies
        // below the button.
        for (HWND next = GetWindow(w, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
            frameBelow = frameBelow || next == frame->Handle();
        EXPECT_TRUE(frameBelow);
    }

    // Worked example: the frame spans y 32..105 and the buttons cover 42..59 and 61..78, so (100,
    // 92) lies inside the frame below both, while (190, 50) lies inside the first button, which
    // spans x 28..198.
    HDC dc = GetDC(form.Handle());
    // Inside the frame, below the buttons: the form's colour.
    EXPECT_EQ(GetPixel(dc, 100, 92), ColorToRGB(formColour));
    // Right end of the first button (no text there): the button's own background is drawn.
    EXPECT_EQ(GetPixel(dc, 190, 50), GetSysColor(COLOR_BTNFACE));
    // A DC from GetDC must be released with the same window.
    ReleaseDC(form.Handle(), dc);
}

// Margins set on an edit survive the fonts it gets later (the control resets its own on each font).
TEST_F(LayerTest, EditMarginsOutliveFontChanges)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetBounds(48, 8, 41, 21);
    // Set before the edit has a window, so the margins must be stored and then applied once the
    // window is made.
    edit->SetMargins(1, 2);
    edit->SetParent(&form);
    form.Show();
    // EM_GETMARGINS puts the left margin in the low word and the right margin in the high word,
    // which matches MAKELONG(1, 2).
    auto margins = [edit] { return static_cast<DWORD>(SendMessageA(edit->Handle(), EM_GETMARGINS, 0, 0)); };
    EXPECT_EQ(margins(), static_cast<DWORD>(MAKELONG(1, 2)));
    form.Font()->SetHeight(-20);
    // The font change goes out explicitly, so it reaches the edit before the margins are read
    // again.
    form.FontChanged();
    EXPECT_EQ(margins(), static_cast<DWORD>(MAKELONG(1, 2)));
}

// A radio button runs its click when it becomes checked, by a click or in code, and not when a
// checked button is clicked again; checking one unchecks the others of its parent.
TEST_F(LayerTest, ARadioButtonClicksOnlyWhenItBecomesChecked)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 260, 180);
    // Both buttons share one parent, so checking one must uncheck the other.
    TRadioButton* buttons[2] = {};
    int clicks[2] = {};
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new TRadioButton(&form);
        buttons[i]->SetBounds(28, 20 + 20 * i, 170, 17);
        buttons[i]->SetParent(&form);
        // Each handler captures its own index by value and the counter array by reference.
        buttons[i]->OnClick = [&clicks, i](TObject*) { ++clicks[i]; };
    }
    form.Show();
    auto click = [](TRadioButton* b) { SendMessageA(b->Handle(), BM_CLICK, 0, 0); };
    // Reads the mark from the window itself, separately from the control's Checked state, so the
    // two can be compared.
    auto shown = [](TRadioButton* b) { return SendMessageA(b->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; };

    click(buttons[0]);
    EXPECT_EQ(clicks[0], 1);
    EXPECT_TRUE(buttons[0]->Checked());
    EXPECT_TRUE(shown(buttons[0]));
    click(buttons[0]);
    // Two more clicks on a button that is already checked must add no click.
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
    // Setting the state a button already has is not a change, so neither of these two calls runs a
    // click.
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
    // Set while the box has no parent and no window; the mark must be carried over when the window
    // is made.
    box->SetChecked(true);
    box->SetParent(&form);
    int clicks = 0;
    box->OnClick = [&clicks](TObject*) { ++clicks; };
    form.Show();
    // Reads the mark from the window, to show that the stored mark and the window agree.
    auto shown = [box] { return SendMessageA(box->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    EXPECT_TRUE(shown());

    SendMessageA(box->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(box->Checked());
    SendMessageA(box->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(box->Checked());

    // A change made in code updates the window but, unlike a radio button, runs no click.
    box->SetChecked(false);
    EXPECT_FALSE(shown());
    EXPECT_EQ(clicks, 2);
}

// ---- MDI -------------------------------------------------------------------------------------

TEST_F(LayerTest, MdiChildrenLiveInTheFrameAndCarryCustomControls)
{
    // The frame's MDI client window must fill only the space the top-aligned control leaves, and a
    // child must become active, be counted and give its client area to its client-aligned control.
    TForm frame(nullptr);
    frame.SetFormStyle(fsMDIForm);
    frame.SetBounds(0, 0, 800, 600);
    Application->SetMainForm(&frame);
    auto* ribbon = new TCustomControl(&frame);
    ribbon->SetHeight(122);
    ribbon->SetAlign(alTop);
    ribbon->SetParent(&frame);
    frame.Show();
    ASSERT_NE(frame.ClientHandle(), nullptr);
    RECT client;
    GetWindowRect(frame.ClientHandle(), &client);
    // The client window's screen rectangle is mapped into frame coordinates, so its top equals the
    // ribbon's height, 122.
    MapWindowPoints(nullptr, frame.Handle(), reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.top, 122);

    auto* child = new TForm(&frame);
    child->SetFormStyle(fsMDIChild);
    child->SetPosition(poDefault);
    auto* view = new TCustomControl(child);
    view->SetAlign(alClient);
    view->SetParent(child);
    int activations = 0;
    child->OnActivate = [&](TObject*) { ++activations; };
    // caFree makes closing free the child, so `child` must not be used after its close has been
    // processed.
    child->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    child->Show();
    DrainMessages();
    EXPECT_EQ(frame.ActiveMDIChild(), child);
    EXPECT_EQ(frame.MDIChildCount(), 1);
    EXPECT_GE(activations, 1);
    EXPECT_EQ(view->Width(), child->ClientWidth());
    EXPECT_EQ(view->Height(), child->ClientHeight());

    // A refusing child keeps the frame open; a willing one is freed after its close.
    bool allow = false;
    child->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    // CloseQuery asks every child; one refusal is enough to answer false and keep the frame open.
    EXPECT_FALSE(frame.CloseQuery());
    allow = true;
    child->Close();
    // The free happens while messages are handled, so they are drained before the count is read.
    DrainMessages();
    EXPECT_EQ(frame.MDIChildCount(), 0);
    EXPECT_EQ(frame.ActiveMDIChild(), nullptr);
}

// While a child is maximised the pager shows its window buttons; by index, 1 restores the child
// and 2 closes it, and clicking either must take effect once messages are drained.
TEST_F(LayerTest, TheRibbonCarriesTheButtonsOfAMaximisedChild)
{
    TForm frame(nullptr);
    frame.SetFormStyle(fsMDIForm);
    frame.SetBounds(0, 0, 800, 600);
    Application->SetMainForm(&frame);
    auto* pager = new TAdvToolBarPager(&frame);
    pager->SetAlign(alTop);
    pager->SetParent(&frame);
    frame.Show();
    auto* child = new TForm(&frame);
    child->SetFormStyle(fsMDIChild);
    child->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    child->Show();
    DrainMessages();
    EXPECT_EQ(pager->MaximizedChild(), nullptr);

    child->SetWindowState(wsMaximized);
    DrainMessages();
    ASSERT_EQ(pager->MaximizedChild(), child);
    // Sends a full press and release at the centre of the button's rectangle; for instance a
    // rectangle 700..720 by 4..24 is hit at (710, 14).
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
    // The close frees the child because of its caFree close action, so the child count drops to
    // zero.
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
    // Reading Handle() makes the window now, so the click can be posted before ShowModal; it is
    // handled inside the modal loop, and the button's ModalResult ends that loop.
    PostMessageA(ok->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(IsWindowVisible(dialog.Handle()));

    // A close with no button pressed ends the modal loop with mrCancel.
    PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

// ---- menus -----------------------------------------------------------------------------------

UINT StateOf(HMENU Menu, UINT Command)
{
    // Returns the item's state flags (for example MF_GRAYED) for a command id, not for a position.
    return GetMenuState(Menu, Command, MF_BYCOMMAND);
}

std::string TextAt(HMENU Menu, int Position)
{
    // Zeroed so that an empty string comes back if the call copies nothing; text longer than 255
    // characters is cut off.
    char text[256] = {};
    GetMenuStringA(Menu, static_cast<UINT>(Position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// The popup's Items() handle is a real Windows menu: the text carries the shortcut after a tab,
// the enabled state shows as MF_GRAYED, updates wait for EndUpdate, commands find their items
// again, and freeing an owned item removes it.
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
    // The "-" caption makes this item a separator line; it still counts as a menu item.
    line->SetCaption("-");
    menu.Items()->Add(line);

    HMENU h = menu.Items()->Handle();
    ASSERT_EQ(GetMenuItemCount(h), 2);
    EXPECT_EQ(TextAt(h, 0), "Last Filter\tCtrl+F");
    EXPECT_TRUE(StateOf(h, last->Command()) & MF_GRAYED);
    last->SetEnabled(true);
    EXPECT_FALSE(StateOf(h, last->Command()) & MF_GRAYED);

    // Items added while updates are held back appear at EndUpdate.
    menu.BeginUpdate();
    // This item has no owner, so the menu frees it.
    auto* added = new TMenuItem(nullptr);
    added->SetCaption("Blur");
    menu.Items()->Add(added);
    // While updates are held back the Windows menu keeps its old count.
    EXPECT_EQ(GetMenuItemCount(h), 2);
    menu.EndUpdate();
    EXPECT_EQ(GetMenuItemCount(h), 3);
    EXPECT_EQ(TextAt(h, 2), "Blur");

    // An item without owner is freed by its menu; one with an owner leaves the menu when freed.
    int clicks = 0;
    added->OnClick = [&](TObject*) { ++clicks; };
    // FromCommand maps the Windows command id back to its item, the path a chosen menu command
    // takes.
    TMenuItem::FromCommand(added->Command())->Click();
    EXPECT_EQ(clicks, 1);
    // The item's owner is the form, yet deleting it removes it both from the item list and from
    // the Windows menu.
    delete last;
    EXPECT_EQ(menu.Items()->Count(), 2);
    EXPECT_EQ(GetMenuItemCount(menu.Items()->Handle()), 2);
}

// An item or button joined to an action takes the action's caption, shortcut, hint and enabled
// state, and follows later changes to them; a click runs the action only while it is enabled.
TEST_F(LayerTest, MenuItemsAndButtonsFollowTheirAction)
{
    TForm owner(nullptr);
    auto* action = new TAction(&owner);
    action->SetCaption("&Undo");
    action->SetShortCut(ShortCut('Z', ssCtrl));
    // The hint is passed on whole, with both parts around the bar.
    action->SetHint("Undo|Reverts the last action");
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    auto* item = new TMenuItem(&owner);
    item->SetAction(action);
    EXPECT_EQ(item->Caption(), "&Undo");
    EXPECT_EQ(item->ShortCut(), ShortCut('Z', ssCtrl));
    item->Click();
    EXPECT_EQ(runs, 1);
    action->SetEnabled(false);
    EXPECT_FALSE(item->Enabled());
    // While the action is disabled, clicking the item does not run it.
    item->Click();
    EXPECT_EQ(runs, 1);

    auto* button = new TAdvGlowButton(&owner);
    button->SetAction(action);
    EXPECT_FALSE(button->Enabled());
    action->SetEnabled(true);
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(button->Hint(), "Undo|Reverts the last action");
    button->Click();
    EXPECT_EQ(runs, 2);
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
    // Checked by index before the window exists, so the mark must survive the window's creation.
    list->SetChecked(1, true);
    form.Show();
    EXPECT_FALSE(list->Checked(0));
    // The point (5, 6) lies at the left edge of the first row, where its check box is drawn, so
    // the click toggles item 0 and leaves item 1 alone.
    SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SendMessageA(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
    EXPECT_TRUE(list->Checked(0));
    EXPECT_TRUE(list->Checked(1));
    EXPECT_EQ(list->Items(0), "Velvane");
}

// ---- colour dialog ---------------------------------------------------------------------------

TEST_F(LayerTest, TheColourDialogStartsOnItsColourAndReturnsTheConfirmedOne)
{
    TColorDialog dialog(nullptr);
    dialog.Color = static_cast<TColor>(RGB(10, 20, 30));
    bool confirmed = false;
    std::vector<TShownBox> boxes;
    {
        // With IDOK passed, the dialog is confirmed; the colour it started on must come back
        // unchanged and exactly one box must have been seen.
        TBoxWatcher watcher(IDOK);
        confirmed = dialog.Execute();
        boxes = watcher.Boxes();
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ColorToRGB(dialog.Color), RGB(10, 20, 30));
    {
        TBoxWatcher watcher(IDCANCEL);
        dialog.Color = clWhite;
        // When cancelled, Execute returns false and the colour set before the call stays.
        EXPECT_FALSE(dialog.Execute());
    }
    EXPECT_EQ(dialog.Color, clWhite);
}

// ---- registry --------------------------------------------------------------------------------

TEST_F(LayerTest, RegistryReadsTextAndRefusesOtherTypes)
{
    // A scratch key under HKEY_CURRENT_USER, written with the raw API so that only reading goes
    // through TRegistry; it is deleted at the end.
    const char* key = "Software\\OrvellaVclLayerTest";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExA(h, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    // The size, 12, covers the 11 characters and the terminating zero.
    RegSetValueExA(h, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Plugins\\"), 12);
    RegCloseKey(h);

    TRegistry reg(KEY_READ);
    reg.RootKey = HKEY_CURRENT_USER;
    // The key is opened with a leading backslash added to the relative path.
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\") + key));
    EXPECT_EQ(reg.ReadString("Text"), "C:\\Plugins\\");
    // A missing value is read as empty text rather than raising.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    try {
        (void)reg.ReadString("Number");
        ADD_FAILURE() << "a number read as text";
    } catch (const ERegistryException& e) {
        // A value of another type raises, and the message names the value.
        EXPECT_STREQ(e.what(), "Invalid data type for 'Number'");
    }
    // Opening an absent subkey read-only fails instead of creating it.
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\OrvellaVclLayerTest\\Absent"));
    reg.CloseKey();
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

// Stored text is cut at its first zero byte whatever follows, REG_EXPAND_SZ is read as text
// without expanding it, and a value stored without a terminating zero is still read whole.
TEST_F(LayerTest, RegistryTextEndsAtItsFirstZero)
{
    const char* key = "Software\\OrvellaVclLayerTest";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    struct Case {
        const char* name;
        DWORD type;
        std::string stored;
        const char* expected;
    } cases[] = {
        {"Junk", REG_SZ, std::string("C:\\P\0junk\0", 11), "C:\\P"},
        {"Expand", REG_EXPAND_SZ, std::string("%TEMP%\0x\0", 9), "%TEMP%"},
        {"Leading", REG_SZ, std::string("\0abc\0", 5), ""},
        {"Unended", REG_SZ, std::string("C:\\Q"), "C:\\Q"},
    };
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(h, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.stored.data()),
                                 static_cast<DWORD>(c.stored.size())),
                  ERROR_SUCCESS);
    RegCloseKey(h);

    TRegistry reg(KEY_READ);
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\") + key));
    for (const Case& c : cases)
        EXPECT_EQ(reg.ReadString(c.name), c.expected) << c.name;
    reg.CloseKey();
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

// ---- command line and screen -----------------------------------------------------------------

TEST_F(LayerTest, CommandLinesSplitLikeTheRuntimeDoes)
{
    using V = std::vector<std::string>;
    // The splitting follows the runtime's rules: quotes group spaces and are removed, backslashes
    // not followed by a quote stay as they are, a backslash-quote gives a literal quote, and an
    // empty pair of quotes is an empty argument.
    EXPECT_EQ(SplitCommandLine("Orvella.exe"), V{"Orvella.exe"});
    EXPECT_EQ(SplitCommandLine("\"C:\\Program Files\\Orvella.exe\" \"C:\\My Pictures\\a b.png\" x"),
              (V{"C:\\Program Files\\Orvella.exe", "C:\\My Pictures\\a b.png", "x"}));
    // The input is p, a\\b and the quoted q\"r, so the arguments are "p", "a\\b" with both
    // backslashes kept, and q"r.
    EXPECT_EQ(SplitCommandLine("p  a\\\\b  \"q\\\"r\""), (V{"p", "a\\\\b", "q\"r"}));
    EXPECT_EQ(SplitCommandLine("p \"\""), (V{"p", ""}));
}

TEST_F(LayerTest, ScreenCursorsAndWorkArea)
{
    HCURSOR hand = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND));
    // Slot 1 of the cursor table is given the system hand cursor, and reading it back must return
    // the same handle.
    Screen->SetCursors(1, hand);
    EXPECT_EQ(Screen->Cursors(1), hand);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    const TRect area = Rect(0, 0, 1280, 1000);
    // A work area set by hand replaces the system value until it is cleared with nullptr.
    Screen->OverrideWorkArea(&area);
    EXPECT_EQ(Screen->WorkAreaHeight(), 1000);
    Screen->OverrideWorkArea(nullptr);
    RECT real{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &real, 0);
    // Once cleared, the height comes from SPI_GETWORKAREA again.
    EXPECT_EQ(Screen->WorkAreaHeight(), real.bottom - real.top);
}

}  // namespace
