// While a box or dialog of the editor shows, no other window of the program takes input, the
// floated tool bars included, and the box stays the topmost window of the program; afterwards
// everything works again. Clicks here are real mouse input, routed as a user's.
#include "EditorTestSupport.h"
#include "BoxWatcher.h"
#include "ChildUnit.h"
#include "ModalScript.h"
#include "tms/AdvToolBarFloat.h"

#include <atomic>

namespace {

// A left click at a screen point, through the system's input queue.
void ClickAt(POINT At)
{
    SetCursorPos(At.x, At.y);
    INPUT input[2] = {};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

POINT CentreOf(TControl* Control)
{
    RECT r;
    GetWindowRect(Control->Handle(), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

struct TFirstWindow {
    HWND Modal;
    HWND Found;
};

BOOL CALLBACK FindFirstOfProcess(HWND Wnd, LPARAM Param)
{
    auto* first = reinterpret_cast<TFirstWindow*>(Param);
    DWORD pid = 0;
    GetWindowThreadProcessId(Wnd, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(Wnd) || GetWindow(Wnd, GW_OWNER) == first->Modal)
        return TRUE;
    first->Found = Wnd;
    return FALSE;
}

// The highest visible top-level window of this process, windows owned by Modal aside.
HWND TopmostWindowBesides(HWND Modal)
{
    TFirstWindow first{Modal, nullptr};
    EnumWindows(FindFirstOfProcess, reinterpret_cast<LPARAM>(&first));
    return first.Found;
}

// Real input reaches the queue some time after SendInput, later still on a slow machine: handles
// messages until Done holds, for at most ten seconds, so that no click is left to arrive once the
// test is over.
template <typename TDone>
void DrainUntil(TDone Done)
{
    for (int i = 0; i < 1000 && !Done(); ++i) {
        DrainMessages();
        if (!Done())
            Sleep(10);
    }
    DrainMessages();
}

// True when Upper stands above Lower among the top-level windows.
bool Above(HWND Upper, HWND Lower)
{
    for (HWND w = GetWindow(Lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == Upper)
            return true;
    return false;
}

struct ModalCase {
    const char* Label;
    std::string Caption;  // of the box or dialog
    bool FormDialog;      // a form of ours rather than a system dialog
    bool OpenedByResize;  // the floated bar's Resize button opens it
    int Answer;           // the button that closes a system dialog
    void (*Open)(TMainForm& Form);
};

void PrintTo(const ModalCase& Case, std::ostream* Out)
{
    *Out << Case.Label;
}

class ModalityTest : public EditorTest, public ::testing::WithParamInterface<ModalCase> {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        SetActiveWindow(Form->Handle());
        // Floated well away from where boxes and dialogs come up, so that none covers its buttons.
        Form->AdvToolBarImageEffects->Float(20, 800);
        ASSERT_TRUE(Form->AdvToolBarImageEffects->Floating());
        Bar = Form->AdvToolBarImageEffects->FloatingForm()->Handle();
        OpenImage(TBitmap32(40, 30));
        DrainMessages();
    }
    HWND Bar = nullptr;
};

TEST_P(ModalityTest, TheFloatedBarTakesNoClickAndStaysBelowTheBoxUntilItCloses)
{
    const ModalCase& c = GetParam();
    int resizeClicks = 0;
    const auto resize = Form->AdvGlowButton9->OnClick;
    Form->AdvGlowButton9->OnClick = [&, resize](TObject* Sender) {
        if (++resizeClicks == 1 && c.OpenedByResize)
            resize(Sender);
    };

    // Seen from inside the box's own message loop.
    HWND modal = nullptr;
    HWND topmost = nullptr;
    bool barEnabled = true;
    bool mainEnabled = true;
    bool clickOnModal = true;
    std::atomic<bool> clicked{false};
    // A dialog shows once its loop first finds the queue empty: the first turn only lets it.
    TModalScript script({[] {},
                         [&] {
                             modal = GetActiveWindow();
                             topmost = TopmostWindowBesides(modal);
                             barEnabled = IsWindowEnabled(Bar) != FALSE;
                             mainEnabled = IsWindowEnabled(Form->Handle()) != FALSE;
                             RECT r;
                             GetWindowRect(modal, &r);
                             const POINT at = CentreOf(Form->AdvGlowButton9);
                             clickOnModal = PtInRect(&r, at) != FALSE;
                             ClickAt(at);
                         },
                         [&] { clicked = true; }});  // the click has been handled by now
    TBoxWatcher::TOptions options = SettledDialogs;
    if (c.FormDialog)
        options.Caption = c.Caption;
    TBoxWatcher watcher(
        [&](const TShownBox& Box) {
            for (int i = 0; i < 1000 && !clicked; ++i)
                Sleep(10);
            if (!c.FormDialog)
                return c.Answer;
            PostMessageA(Box.Wnd, WM_CLOSE, 0, 0);
            return 0;
        },
        options);
    c.Open(*Form);
    DrainUntil([&] { return script.Finished() && (!c.OpenedByResize || resizeClicks >= 1); });

    ASSERT_TRUE(script.Finished());
    const auto boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, c.Caption);
    EXPECT_EQ(boxes[0].Wnd, modal);
    EXPECT_FALSE(clickOnModal);
    EXPECT_FALSE(barEnabled);
    EXPECT_FALSE(mainEnabled);
    EXPECT_EQ(topmost, modal);
    EXPECT_EQ(resizeClicks, c.OpenedByResize ? 1 : 0);
    // Closed, it leaves everything working, the main window active and the bar above it.
    EXPECT_TRUE(IsWindowEnabled(Bar));
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_TRUE(Above(Bar, Form->Handle()));
    ClickAt(CentreOf(Form->AdvGlowButton9));
    const int expected = c.OpenedByResize ? 2 : 1;
    DrainUntil([&] { return resizeClicks >= expected; });
    EXPECT_EQ(resizeClicks, expected);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ModalityTest,
                         ::testing::Values(ModalCase{"MessageBox", "Sorry!", false, false, IDOK,
                                                     [](TMainForm& Form) { Form.ClickUndo(nullptr); }},
                                           ModalCase{"OpenDialog", "Open", false, false, IDCANCEL,
                                                     [](TMainForm& Form) { Form.ClickOpenImageFile(nullptr); }},
                                           ModalCase{
                                               "ColourDialog", "Color", false, false, IDCANCEL,
                                               [](TMainForm& Form) { Form.ColorDialog1->Execute(Form.Handle()); }},
                                           ModalCase{"ModalForm", "Resize Image", true, true, 0,
                                                     [](TMainForm& Form) { ClickAt(CentreOf(Form.AdvGlowButton9)); }}),
                         [](const ::testing::TestParamInfo<ModalCase>& i) { return std::string(i.param.Label); });

}  // namespace
