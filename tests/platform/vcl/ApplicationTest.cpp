// The application on real windows: its error box and last-chance report, shortcuts and actions,
// failing paints, and the services around it (registry, command line, screen).
#include <gtest/gtest.h>

#include "BoxWatcher.h"
#include "KeysDown.h"
#include "LayerFixture.h"
#include "gr32/GR32_Image.h"
#include "vcl/ActnList.h"
#include "vcl/Registry.h"
#include "vcl/StdCtrls.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using vcl_layer::LayerTest;

// ---- the application's error box -------------------------------------------------------------

struct ErrorCase {
    const char* Label;
    std::function<void()> Raise;
    bool BoxExpected;
    const char* Text;
};

class ErrorBoxTest : public LayerTest, public ::testing::WithParamInterface<ErrorCase> {};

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
        SendMessageA(button->Handle(), BM_CLICK, 0, 0);
        SendMessageA(button->Handle(), BM_CLICK, 0, 0);
        boxes = watcher.Boxes();
    }
    EXPECT_EQ(clicks, 2);  // the second click still reaches its handler
    if (!c.BoxExpected) {
        EXPECT_TRUE(boxes.empty());
        return;
    }
    ASSERT_TRUE(SameBoxes(boxes, 2, "Layer Test", c.Text));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorBoxTest,
    ::testing::Values(ErrorCase{"Exception", [] { throw Exception("Disk is on fire"); }, true, "Disk is on fire."},
                      ErrorCase{"RangeError", [] { throw ERangeError(); }, true, "Range check error."},
                      ErrorCase{"StdException", [] { throw std::runtime_error("plain text."); }, true, "plain text."},
                      ErrorCase{"Abort", [] { throw EAbort(); }, false, ""}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(LayerTest, AFaultOutsideTheHandlersGetsALastChanceReport)
{
    // Initialize may change the Arguments, so they are saved before it and put back after, keeping
    // the fixture's command line for later tests.
    const std::vector<std::string> arguments = Application->Arguments;
    Application->Initialize();
    Application->Arguments = arguments;
    // SetUnhandledExceptionFilter returns the filter it replaces, so setting null and putting that
    // filter straight back reads the one Initialize installed without changing it.
    LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    ASSERT_NE(filter, nullptr);

    // The fault record is built by hand and given to the filter directly, so no real fault
    // happens; the filter sees only the exception code and an address.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(0x1234);
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};
    std::vector<TShownBox> boxes;
    LONG answer;
    {
        TBoxWatcher watcher;
        // The filter is called inside the watcher's block so that the report box it shows is
        // recorded.
        answer = filter(&pointers);
        boxes = watcher.Boxes();
    }
    // EXCEPTION_EXECUTE_HANDLER is the answer that tells the system to run the handler rather than
    // keep searching.
    EXPECT_EQ(answer, EXCEPTION_EXECUTE_HANDLER);
    // EXCEPTION_ACCESS_VIOLATION is the code set on the record, so the report is expected to show
    // that code written in hexadecimal.
    ASSERT_TRUE(OneBoxContaining(boxes, "Layer Test", "C0000005"));
    // Removes the filter so that it does not stay installed for the tests that follow.
    SetUnhandledExceptionFilter(nullptr);
}

// ---- shortcuts -------------------------------------------------------------------------------

TEST_F(LayerTest, ShortCutTextNamesModifiersAndKeys)
{
    // Modifiers come first and in a fixed order, Shift before Ctrl, whatever order the flags were
    // combined in; keypad keys are named with a "Num " prefix, and a shortcut of 0 gives empty
    // text.
    EXPECT_EQ(ShortCutToText(ShortCut('V', ssCtrl)), "Ctrl+V");
    EXPECT_EQ(ShortCutToText(ShortCut('Z', ssCtrl | ssShift)), "Shift+Ctrl+Z");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_F4, ssAlt)), "Alt+F4");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_ADD, 0)), "Num +");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_SUBTRACT, 0)), "Num -");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_TAB, 0)), "Tab");
    EXPECT_EQ(ShortCutToText(0), "");
}

TEST_F(LayerTest, ActionShortcutsActOnlyWhileTheMainWindowIsActive)
{
    TForm main(nullptr);
    main.SetBounds(10, 10, 400, 300);
    // Shortcuts are looked up through the main form, so this form must be made the main form
    // first.
    Application->SetMainForm(&main);
    auto* list = new TActionList(&main);
    // Registering the list with the form is what lets the form find the action's Ctrl+K.
    main.AddActionList(list);
    auto* action = new TAction(&main);
    action->SetShortCut(ShortCut('K', ssCtrl));
    action->SetActionList(list);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    main.Show();
    SetActiveWindow(main.Handle());
    // Activation is drained first, so the keys posted below meet the window that is already
    // active.
    DrainMessages();

    // While this object lives, both Control key codes are to read as down, so a posted K counts as
    // Ctrl+K.
    TKeysDown ctrl({VK_CONTROL, VK_LCONTROL});
    // The key is posted, not sent, so it only arrives through the message loop that
    // ProcessMessages runs, which is where shortcuts are matched.
    PostMessageA(main.Handle(), WM_KEYDOWN, 'K', 0);
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);

    PostMessageA(main.Handle(), WM_KEYDOWN, 'J', 0);  // another key: nothing
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);

    TForm other(nullptr);
    other.SetBounds(500, 10, 200, 100);
    other.Show();
    SetActiveWindow(other.Handle());
    DrainMessages();
    // With another form active, the main form's shortcut must not fire even though the key goes to
    // that form.
    PostMessageA(other.Handle(), WM_KEYDOWN, 'K', 0);
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);

    SetActiveWindow(main.Handle());
    DrainMessages();
    EnableWindow(main.Handle(), FALSE);  // as while a modal form shows
    PostMessageA(main.Handle(), WM_KEYDOWN, 'K', 0);
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);
    EnableWindow(main.Handle(), TRUE);

    // A disabled action ignores its shortcut even while its form is active and enabled.
    action->SetEnabled(false);
    PostMessageA(main.Handle(), WM_KEYDOWN, 'K', 0);
    Application->ProcessMessages();
    EXPECT_EQ(runs, 1);
}

// A control whose first Fails paints raise an error; it notes the DC it was given to draw on.
class TFailingPaint : public TCustomControl {
public:
    // Fails is how many paints, counted from the first, raise before painting starts to succeed.
    TFailingPaint(TComponent* AOwner, int Fails) : TCustomControl(AOwner), FFails(Fails) {}
    int Paints = 0;
    // LastDc is kept so the test can check, after the paint failed, that the DC was released.
    HDC LastDc = nullptr;
protected:
    void Paint(HDC Dc, const RECT&) override
    {
        // The DC is recorded before the throw, so it is known even for a paint that fails.
        LastDc = Dc;
        // With Fails 1, the first paint makes Paints 1, which is at most 1, so it throws; a second
        // paint would make Paints 2 and draw normally.
        if (++Paints <= FFails)
            throw Exception("Cannot draw");
    }
private:
    int FFails;
};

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
        // Showing and draining inside the watcher's block makes the paint happen while boxes are
        // being recorded.
        form.Show();
        DrainMessages();
        boxes = watcher.Boxes();
    }
    // The thrown "Cannot draw" is shown with a full stop added, as in the error-box cases.
    ASSERT_TRUE(OneBox(boxes, "Layer Test", "Cannot draw."));
    // Only one paint took place, so the failure did not leave the control repainting in a loop.
    EXPECT_EQ(view->Paints, 1);
    ASSERT_NE(view->LastDc, nullptr);
    EXPECT_EQ(GetObjectType(view->LastDc), 0u);  // the memory DC is gone, not leaked
    // No update region remains, which is why the failed paint was not repeated.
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
    view.CreateHandle(form.Handle(), Bounds(0, 0, 200, 150));
    std::vector<std::pair<TObject*, std::string>> reports;
    // This handler takes the place of the error box and records each sender together with its
    // message.
    Application->OnException = [&reports](TObject* Sender, const std::exception& E) {
        reports.emplace_back(Sender, E.what());
    };
    view.OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int, TCustomLayer*) {
        throw std::runtime_error("The view failed");
    };
    // An int is not a std::exception, so it can only be reported under the generic "Unknown
    // exception" text.
    view.OnKeyDown = [](TObject*, WORD&, TShiftState) { throw 42; };
    SendMessageA(view.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The button-up only completes the press; just OnMouseDown raises, so only one report comes
    // from the mouse.
    SendMessageA(view.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessageA(view.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    const auto* sender = static_cast<TObject*>(&view);
    // Exactly two reports, in order and both naming the view as sender.
    EXPECT_EQ(reports,
              (std::vector<std::pair<TObject*, std::string>>{{const_cast<TObject*>(sender), "The view failed"},
                                                             {const_cast<TObject*>(sender), "Unknown exception"}}));
}

// ---- registry --------------------------------------------------------------------------------

TEST_F(LayerTest, RegistryReadsTextAndRefusesOtherTypes)
{
    const char* key = "Software\\OrvellaVclLayerTest";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 7;
    // A REG_DWORD value is stored so that reading it as text can be checked to fail.
    RegSetValueExA(h, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    // Twelve bytes are the eleven characters of the path plus its ending zero.
    RegSetValueExA(h, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Plugins\\"), 12);
    RegCloseKey(h);

    TRegistry reg(KEY_READ);
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\") + key));
    EXPECT_EQ(reg.ReadString("Text"), "C:\\Plugins\\");
    // A value that does not exist reads as empty text and raises nothing.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    try {
        (void)reg.ReadString("Number");
        ADD_FAILURE() << "a number read as text";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'Number'");
    }
    // A subkey that does not exist gives false instead of raising.
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\OrvellaVclLayerTest\\Absent"));
    reg.CloseKey();
    // Deletes the key and all its values, so the next test that uses the same key starts with
    // nothing in it.
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

TEST_F(LayerTest, RegistryTextEndsAtItsFirstZero)
{
    const char* key = "Software\\OrvellaVclLayerTest";
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The stored bytes are built with explicit lengths, so zeros inside them are kept and written.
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
    // Each value is written with exactly the stored size: 11 bytes for Junk, 9 for Expand, 5 for
    // Leading and 4 for Unended, which has no ending zero.
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(h, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.stored.data()),
                                 static_cast<DWORD>(c.stored.size())),
                  ERROR_SUCCESS);
    RegCloseKey(h);

    TRegistry reg(KEY_READ);
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\") + key));
    // Text stops at the first zero. "C:\P", a zero, then "junk" reads as "C:\P"; a leading zero
    // reads as ""; the 4 bytes of Unended, which have no zero, are read back whole.
    for (const Case& c : cases)
        EXPECT_EQ(reg.ReadString(c.name), c.expected) << c.name;
    reg.CloseKey();
    RegDeleteTreeA(HKEY_CURRENT_USER, key);
}

// ---- command line and screen -----------------------------------------------------------------

TEST_F(LayerTest, CommandLinesSplitLikeTheRuntimeDoes)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitCommandLine("Orvella.exe"), V{"Orvella.exe"});
    EXPECT_EQ(SplitCommandLine("\"C:\\Program Files\\Orvella.exe\" \"C:\\My Pictures\\a b.png\" x"),
              (V{"C:\\Program Files\\Orvella.exe", "C:\\My Pictures\\a b.png", "x"}));
    // Several spaces count as one separator, backslashes that come before no quote stay as they
    // are, and \" inside quotes gives a literal quote.
    EXPECT_EQ(SplitCommandLine("p  a\\\\b  \"q\\\"r\""), (V{"p", "a\\\\b", "q\"r"}));
    // A pair of quotes with nothing between them still makes one argument, an empty one.
    EXPECT_EQ(SplitCommandLine("p \"\""), (V{"p", ""}));
}

TEST_F(LayerTest, ScreenCursorsAndWorkArea)
{
    HCURSOR hand = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND));
    // The system hand cursor goes into slot 1 and must be returned as the same handle.
    Screen->SetCursors(1, hand);
    EXPECT_EQ(Screen->Cursors(1), hand);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    // The cursor is set back to crDefault so that no later test starts with the hourglass.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    const TRect area = Rect(0, 0, 1280, 1000);
    // The override decides the work-area height; passing null removes it, after which the height
    // follows the system work area again.
    Screen->OverrideWorkArea(&area);
    EXPECT_EQ(Screen->WorkAreaHeight(), 1000);
    Screen->OverrideWorkArea(nullptr);
    RECT real{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &real, 0);
    EXPECT_EQ(Screen->WorkAreaHeight(), real.bottom - real.top);
}

}  // namespace
