// The Resize Image dialog on a real window, driven like a user: keys typed into the edits, the
// up-down arrows, the proportion buttons, OK and Cancel.
#include "TVResize.h"

#include "ModalScript.h"
#include "win32/WinHandles.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using TShown = std::pair<std::string, std::string>;  // width and height edit texts
// Expected edit texts, width first.
TShown Shown(const char* W, const char* H)
{
    return {W, H};
}

// The font a control draws its text in.
HFONT ControlFont(HWND Control)
{
    // The test selects this font into a DC, so text is measured as the control draws it.
    return reinterpret_cast<HFONT>(SendMessageA(Control, WM_GETFONT, 0, 0));
}

class ResizeDialogTest : public testing::Test {
protected:
    // A fresh dialog with no owner for each test.
    void SetUp() override { Dialog = std::make_unique<TTVResize>(nullptr); }

    // Shows the dialog for a W x H image and runs the steps inside it; the last step closes it.
    void Run(int W, int H, std::vector<TModalScript::TStep> Steps)
    {
        // The script starts before ShowModalWithXY, whose modal loop then runs the steps. Finished
        // checks that the dialog did not close early.
        TModalScript script(std::move(Steps));
        Dialog->ShowModalWithXY(W, H);
        EXPECT_TRUE(script.Finished());
    }
    [[nodiscard]] TShown Edits() { return {WindowText(Dialog->ResizeWidthEdit), WindowText(Dialog->ResizeHeightEdit)}; }
    // Clicking OK closes the dialog, so this step goes last.
    TModalScript::TStep Ok()
    {
        return [this] { ClickOn(Dialog->OKButton); };
    }

    std::unique_ptr<TTVResize> Dialog;
};

TEST_F(ResizeDialogTest, FormAndControlsAsDesigned)
{
    TTVResize& d = *Dialog;
    EXPECT_EQ(d.Caption(), "Resize Image");
    EXPECT_EQ(d.ClientWidth(), 226);
    EXPECT_EQ(d.ClientHeight(), 146);
    const LONG style = GetWindowLongA(d.Handle(), GWL_STYLE);
    // The dialog has no system menu, minimise, maximise or sizing frame, yet keeps a caption bar.
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_NE(style & WS_CAPTION, 0);
    struct {
        TControl* Control;
        const char* Caption;
        int Left, Top;
    } controls[] = {
        {d.Label1, "Width:", -1, -1},  // right-aligned: placed by their right edge, below
        {d.Label2, "Height:", -1, -1},
        {d.ResizeWidthEdit, nullptr, 48, 8},  // filled when the dialog shows
        {d.ResizeHeightEdit, nullptr, 152, 8},
        {d.RadioGroup, "", 16, 32},
        {d.KeepProportionsButton, "Keep image proportions", -1, -1},
        {d.SquareImageButton, "Make image square", -1, -1},
        {d.FreeResizeButton, "Resize (not to proportion)", -1, -1},
        {d.OKButton, "OK", 32, 112},
        {d.CancelButton, "Cancel", 120, 112},
    };
    for (const auto& c : controls) {
        if (c.Caption) {
            EXPECT_EQ(WindowText(c.Control), c.Caption);
        }
        if (c.Left >= 0) {
            EXPECT_EQ(c.Control->Left(), c.Left) << c.Left;
            EXPECT_EQ(c.Control->Top(), c.Top) << c.Left;
        }
    }
    EXPECT_EQ(d.Label1->Top(), 12);
    EXPECT_EQ(d.Label2->Top(), 12);
    EXPECT_EQ(d.Label1->Alignment(), taRightJustify);
    EXPECT_EQ(d.Label2->Alignment(), taRightJustify);
    EXPECT_EQ(d.RadioGroup->Width(), 193);
    EXPECT_EQ(d.RadioGroup->Height(), 73);
    EXPECT_EQ(d.OKButton->Width(), 75);
    EXPECT_EQ(d.OKButton->Height(), 25);
    EXPECT_TRUE(d.KeepProportionsButton->Checked());
    EXPECT_FALSE(d.OKButton->Default);
    // The 1..32000 range matches the limits the typed cases TooLargeIsLimited and ZeroIsLimited
    // expect.
    EXPECT_EQ(d.WidthUpDown->Min, 1);
    EXPECT_EQ(d.WidthUpDown->Max, 32000);
    EXPECT_FALSE(d.HeightUpDown->Thousands);
}

TEST_F(ResizeDialogTest, OpensWithTheImageSize)
{
    Run(640, 480, {[&] { EXPECT_EQ(Edits(), Shown("640", "480")); }, Ok()});
    EXPECT_TRUE(Dialog->PerformAction());
    EXPECT_EQ(Dialog->GetWidth(), 640);
    EXPECT_EQ(Dialog->GetHeight(), 480);
}

// One user action on the dialog: type into an edit, or click a proportion button.
struct TAction {
    // Text is used only by the Width and Height targets.
    enum { Width, Height, Keep, Square, Free } Target;
    std::string Text;
};

struct TProportionCase {
    const char* Name;
    int W, H;
    std::vector<TAction> Actions;
    std::string ShownWidth, ShownHeight;  // what the edits show at the end
    int Width, Height;                    // what OK hands back
};

class ProportionTest : public ResizeDialogTest, public testing::WithParamInterface<TProportionCase> {};

TEST_P(ProportionTest, EditsFollowTheMode)
{
    const TProportionCase& c = GetParam();
    std::vector<TModalScript::TStep> steps;
    for (const TAction& a : c.Actions)
        steps.push_back([this, a] {
            switch (a.Target) {
            case TAction::Width: TypeInto(Dialog->ResizeWidthEdit, a.Text); break;
            case TAction::Height: TypeInto(Dialog->ResizeHeightEdit, a.Text); break;
            case TAction::Keep: ClickOn(Dialog->KeepProportionsButton); break;
            case TAction::Square: ClickOn(Dialog->SquareImageButton); break;
            case TAction::Free: ClickOn(Dialog->FreeResizeButton); break;
            }
        });
    // The edits are checked inside the dialog. What OK hands back can still differ: a derived 0 is
    // raised and 50000 is cut.
    steps.push_back([&] { EXPECT_EQ(Edits(), std::pair(c.ShownWidth, c.ShownHeight)); });
    steps.push_back(Ok());
    Run(c.W, c.H, steps);
    EXPECT_TRUE(Dialog->PerformAction());
    EXPECT_EQ(Dialog->GetWidth(), c.Width);
    EXPECT_EQ(Dialog->GetHeight(), c.Height);
}

using A = TAction;
// Kept proportions scale from the opening sizes, rounding halves to even. For 800 x 600, height
// 301 gives width 301 * 800 / 600 = 401.33, so 401. For 3 x 2, width 5 gives 3.33, so 3, and
// typing 3 again gives 2. For 4 x 2, 5 gives 2.5, so 2, and 3 gives 1.5, so 2. For 1000 x 1, width
// 1 shows height 0, which OK raises to 1. For 10 x 1000, width 500 shows 50000, which OK cuts to
// 32000. Going back to Keep with height 300 gives width 400.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProportionTest,
    testing::Values(
        TProportionCase{"WidthThenHeight", 800, 600, {{A::Width, "400"}, {A::Height, "301"}}, "401", "301", 401, 301},
        TProportionCase{"ThreeByTwoUpAndBack", 3, 2, {{A::Width, "5"}}, "5", "3", 5, 3},
        TProportionCase{"ThreeByTwoBack", 3, 2, {{A::Width, "5"}, {A::Width, "3"}}, "3", "2", 3, 2},
        TProportionCase{"HalfGoesToEvenDown", 4, 2, {{A::Width, "5"}}, "5", "2", 5, 2},
        TProportionCase{"HalfGoesToEvenUp", 4, 2, {{A::Width, "3"}}, "3", "2", 3, 2},
        TProportionCase{"SquareTakesTheHeight", 800, 600, {{A::Square, ""}}, "600", "600", 600, 600},
        TProportionCase{"SquareCopiesWidth", 800, 600, {{A::Square, ""}, {A::Width, "250"}}, "250", "250", 250, 250},
        TProportionCase{"SquareCopiesHeight", 800, 600, {{A::Square, ""}, {A::Height, "90"}}, "90", "90", 90, 90},
        TProportionCase{"FreeChangesNothingElse", 800, 600, {{A::Free, ""}, {A::Width, "123"}}, "123", "600", 123, 600},
        // A click on the button already chosen is no change of mode: 402 x 302 stays.
        TProportionCase{
            "KeepClickedAgainChangesNothing", 800, 600, {{A::Width, "402"}, {A::Keep, ""}}, "402", "302", 402, 302},
        TProportionCase{"KeepAgainScalesTheWidth",
                        800,
                        600,
                        {{A::Free, ""}, {A::Height, "300"}, {A::Keep, ""}},
                        "400",
                        "300",
                        400,
                        300},
        TProportionCase{
            "TooLargeIsLimited", 800, 600, {{A::Free, ""}, {A::Width, "40000"}}, "32000", "600", 32000, 600},
        TProportionCase{"ZeroIsLimited", 800, 600, {{A::Free, ""}, {A::Width, "0"}}, "1", "600", 1, 600},
        TProportionCase{"DerivedZeroIsRaisedByOk", 1000, 1, {{A::Width, "1"}}, "1", "0", 1, 1},
        TProportionCase{"DerivedBeyondLimitIsCutByOk", 10, 1000, {{A::Width, "500"}}, "500", "50000", 500, 32000},
        TProportionCase{
            "OnlyDigitsGetThrough", 800, 600, {{A::Free, ""}, {A::Width, "1a2-3 "}}, "123", "600", 123, 600},
        TProportionCase{"BackspacePasses", 800, 600, {{A::Free, ""}, {A::Width, "1234\b"}}, "123", "600", 123, 600}),
    [](const auto& info) { return std::string(info.param.Name); });

// Up on width gives 801 and height 801 * 600 / 800 = 600.75, so 601. Down on height gives 600,
// which brings the width back to 800.
TEST_F(ResizeDialogTest, ArrowKeysStepTheNumber)
{
    Run(800, 600,
        {[&] {
             // A whole key press: the 0xC0000001 lParam marks a release with a repeat count of 1.
             SendMessageA(Dialog->ResizeWidthEdit->Handle(), WM_KEYDOWN, VK_UP, 1);
             SendMessageA(Dialog->ResizeWidthEdit->Handle(), WM_KEYUP, VK_UP, 0xC0000001);
         },
         [&] { EXPECT_EQ(Edits(), Shown("801", "601")); },  // 600.75 rounds up
         [&] {
             SendMessageA(Dialog->ResizeHeightEdit->Handle(), WM_KEYDOWN, VK_DOWN, 1);
             SendMessageA(Dialog->ResizeHeightEdit->Handle(), WM_KEYUP, VK_DOWN, 0xC0000001);
         },
         [&] { EXPECT_EQ(Edits(), Shown("800", "600")); }, Ok()});
}

// Text that is no number (pasted, or too long for an integer) leaves the values as they were.
TEST_F(ResizeDialogTest, TextThatIsNoNumberChangesNothing)
{
    // SetWindowTextA bypasses the key filter, like a paste. None of the three texts is a number,
    // so 800 x 600 stays.
    Run(800, 600,
        {[&] { SetWindowTextA(Dialog->ResizeWidthEdit->Handle(), "12ab"); },
         [&] { SetWindowTextA(Dialog->ResizeWidthEdit->Handle(), "99999999999999"); },
         [&] { SetWindowTextA(Dialog->ResizeHeightEdit->Handle(), ""); }, Ok()});
    EXPECT_EQ(Dialog->GetWidth(), 800);
    EXPECT_EQ(Dialog->GetHeight(), 600);
}

// Text put into an edit whole (pasted) is read as a whole number, sign and leading blanks
// included, then limited like a typed one.
TEST_F(ResizeDialogTest, PastedTextIsReadAsAWholeNumber)
{
    // "-5" and INT_MIN parse and are raised to 1, while INT_MAX is cut to 32000. One past the int
    // range on either side, a trailing blank, a lone or doubled sign and a hex prefix are all
    // rejected.
    struct {
        const char* Text;
        int Width;  // 800: the text is no number and changes nothing
    } cases[] = {
        {"-5", 1},           {"+5", 5},
        {" 5", 5},           {"00000000040", 40},
        {"-2147483648", 1},  {"2147483647", 32000},
        {"2147483648", 800}, {"-2147483649", 800},
        {"5 ", 800},         {"-", 800},
        {"+-5", 800},        {"0x10", 800},
    };
    for (const auto& c : cases) {
        // Free resize first, so a width change leaves the height at 600.
        Run(800, 600,
            {[&] { ClickOn(Dialog->FreeResizeButton); },
             [&] { SetWindowTextA(Dialog->ResizeWidthEdit->Handle(), c.Text); }, Ok()});
        EXPECT_EQ(Dialog->GetWidth(), c.Width) << '"' << c.Text << '"';
        EXPECT_EQ(Dialog->GetHeight(), 600) << '"' << c.Text << '"';
    }
}

// The dialog is laid out for an 11-pixel Tahoma: it gets that font, a five-digit size shows whole
// in its 41-pixel edit, and each label ends before its edit.
TEST_F(ResizeDialogTest, FiveDigitsShowWholeAndTheLabelsKeepClearOfTheEdits)
{
    // Both sizes have five digits, the most the 32000 limit allows.
    Run(16400, 12300,
        {[&] {
             TTVResize& d = *Dialog;
             for (TEdit* edit : {d.ResizeWidthEdit, d.ResizeHeightEdit}) {
                 EXPECT_EQ(edit->Width(), 41);
                 SIZE text{};
                 {
                     const win32::WindowDC dc(edit->Handle());
                     const win32::SelectedObject font(dc.get(), ControlFont(edit->Handle()));
                     char face[LF_FACESIZE] = {};
                     GetTextFaceA(dc.get(), sizeof face, face);
                     EXPECT_STREQ(face, "Tahoma");
                     // "32000" is the widest allowed value. EM_GETRECT gives the edit's text
                     // rectangle, which must be at least that wide.
                     GetTextExtentPoint32A(dc.get(), "32000", 5, &text);
                 }
                 RECT room{};
                 SendMessageA(edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
                 EXPECT_GE(room.right - room.left, text.cx);
             }
             EXPECT_EQ(Edits(), Shown("16400", "12300"));
             struct {
                 TLabel* Label;
                 TEdit* Edit;
             } pairs[] = {{d.Label1, d.ResizeWidthEdit}, {d.Label2, d.ResizeHeightEdit}};
             for (const auto& p : pairs) {
                 SIZE text{};
                 const std::string caption = WindowText(p.Label);
                 {
                     const win32::WindowDC dc(p.Label->Handle());
                     const win32::SelectedObject font(dc.get(), ControlFont(p.Label->Handle()));
                     GetTextExtentPoint32A(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &text);
                 }
                 EXPECT_GE(p.Label->Width(), text.cx) << caption;
                 // Each label must end at least 2 pixels left of its edit.
                 EXPECT_LE(p.Label->Left() + p.Label->Width(), p.Edit->Left() - 2) << caption;
             }
         },
         Ok()});
}

// Cancel after typing, and a closing window, both make PerformAction return false.
TEST_F(ResizeDialogTest, CancelAndClosingAreNoConfirmation)
{
    Run(800, 600, {[&] { TypeInto(Dialog->ResizeWidthEdit, "100"); }, [&] { ClickOn(Dialog->CancelButton); }});
    EXPECT_FALSE(Dialog->PerformAction());
    Run(800, 600, {[&] { PostMessageA(Dialog->Handle(), WM_CLOSE, 0, 0); }});
    EXPECT_FALSE(Dialog->PerformAction());
}

TEST(ResizeScaleTest, RoundsHalvesToEvenWithoutOverflow)
{
    struct {
        int Changed, OtherOpening, ChangedOpening, Expected;
    } cases[] = {
        {5, 2, 4, 2},                   // 2.5
        {3, 2, 4, 2},                   // 1.5
        {7, 2, 4, 4},                   // 3.5
        {301, 800, 600, 401},           // 401.33
        {1, 1, 1000, 0},                // 0.001
        {32000, 100000, 70000, 45714},  // product beyond 32 bits
        {32000, INT_MAX, 1, INT_MAX},   // beyond the integer range: held at its end
    };
    // The fourth argument, -1, is unused in these rows because every ChangedOpening is nonzero.
    for (const auto& c : cases)
        EXPECT_EQ(TTVResize::ScaleOther(c.Changed, c.OtherOpening, c.ChangedOpening, -1), c.Expected)
            << c.Changed << " * " << c.OtherOpening << " / " << c.ChangedOpening;
    // With a zero opening size, the fourth argument comes back unchanged.
    EXPECT_EQ(TTVResize::ScaleOther(5, 7, 0, 42), 42);  // no opening size: the other side stays
}

}  // namespace
