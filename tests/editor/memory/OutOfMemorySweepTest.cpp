// Every command that changes an image, with each of its allocations failing in turn: whatever
// fails, the window shows the history's current state, the Undo and Redo items and the close
// question agree with it, and the user sees exactly one message, which never says that something
// did not happen when it did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "ImageFixtures.h"
#include "InvertFilterFixture.h"
#include "BoxWatcher.h"
#include "ModalScript.h"
#include "QV_ClipboardBitmap32.h"
#include "TVResize.h"

#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Transforms.h"

namespace {

constexpr const char* GenericNoMemory = "Out of memory.";

// The three states of the window's history before each command: base A, then B and C, with one
// Undo, so that the window shows B, Undo leads to A and Redo to C. All three differ in size.
TBitmap32 StateA()
{
    return DistinctPixelsImage(6, 4);
}
TBitmap32 StateB()
{
    TBitmap32 b = DistinctPixelsImage(5, 3);
    b.SetPixel(0, 0, 0xFF000000u);
    return b;
}
TBitmap32 StateC()
{
    return DistinctPixelsImage(4, 5);
}

TBitmap32 Turned(void (*Turn)(const TBitmap32&, TBitmap32&), const TBitmap32& Image)
{
    TBitmap32 out;
    Turn(Image, out);
    return out;
}
TBitmap32 Mirrored(void (*Mirror)(TBitmap32&), const TBitmap32& Image)
{
    TBitmap32 out(Image);
    Mirror(out);
    return out;
}
// The resize below: B to 3 wide, the height kept in proportion (Round(3 x 3 / 5) = 2).
TBitmap32 Resized(const TBitmap32& Image)
{
    TBitmap32 out(3, 2);
    TKernelResampler(std::make_unique<TLanczosKernel>())
        .Resample(out, out.BoundsRect(), out.BoundsRect(), Image, Image.BoundsRect());
    return out;
}

TTVResize* ShownResizeDialog()
{
    return dynamic_cast<TTVResize*>(TControl::FromHandle(GetActiveWindow()));
}

struct TSweepCase {
    const char* Name;
    // Runs the command the user's way; the n-th allocation from the command's start fails.
    std::function<void(TMainForm&, int)> Run;
    // The window's image after the command succeeded, from B.
    std::function<TBitmap32(const TBitmap32&)> Result;
    int PosAfter = 2;
    int TopAfter = 2;
    // The command's own message when it cannot be done for lack of memory.
    const char* NoMemoryText = nullptr;
    bool NewWindow = false;  // paste makes a window of its own
};

void PrintTo(const TSweepCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Arms the failure, then runs Command on the main form as its menu or action would.
std::function<void(TMainForm&, int)> Armed(std::function<void(TMainForm&)> Command)
{
    return [Command](TMainForm& Form, int N) {
        alloc_failure::failNth(N);
        Command(Form);
    };
}

std::vector<TSweepCase> Cases()
{
    const auto same = [](const TBitmap32&) { return StateA(); };
    const char* rotate = "There is not enough memory to rotate this image.";
    const char* flip = "There is not enough memory to flip this image.";
    return {
        {"Undo", Armed([](TMainForm& f) { f.EditUndo->Execute(); }), same, 0, 2},
        {"Redo", Armed([](TMainForm& f) { f.EditRedo->Execute(); }), [](const TBitmap32&) { return StateC(); }, 2, 2},
        {"RotateRight", Armed([](TMainForm& f) { f.RotateRight90->Execute(); }),
         [](const TBitmap32& b) { return Turned(Rotate90, b); }, 2, 2, rotate},
        {"RotateLeft", Armed([](TMainForm& f) { f.RotateLeft90->Execute(); }),
         [](const TBitmap32& b) { return Turned(Rotate270, b); }, 2, 2, rotate},
        {"Rotate180", Armed([](TMainForm& f) { f.Rotate180->Execute(); }),
         [](const TBitmap32& b) { return Turned(Rotate180, b); }, 2, 2, rotate},
        {"FlipUpsideDown", Armed([](TMainForm& f) { f.FlipImageUpsideDown->Click(); }),
         [](const TBitmap32& b) { return Mirrored(FlipVert, b); }, 2, 2, flip},
        {"FlipLeftRight", Armed([](TMainForm& f) { f.FlipImageLeftRight->Click(); }),
         [](const TBitmap32& b) { return Mirrored(FlipHorz, b); }, 2, 2, flip},
        {"Resize",
         // The dialog is filled in first; the failure is armed as OK is pressed.
         [](TMainForm& f, int N) {
             TModalScript script({[] { TypeInto(ShownResizeDialog()->ResizeWidthEdit, "3"); },
                                  [N] {
                                      ClickOn(ShownResizeDialog()->OKButton);
                                      alloc_failure::failNth(N);
                                  }});
             f.AdvGlowButton9->Click();
         },
         Resized, 2, 2, "There is not enough memory to resize this image to 3 x 2 pixels."},
        {"Filter", Armed([](TMainForm& f) { f.AdvPopupMenuFilters->Items()->Find("Talvenor Invert")->Click(); }),
         Inverted, 2, 2, "There is not enough memory to apply this filter."},
        {"LastFilter", Armed([](TMainForm& f) { f.LastFilter->Execute(); }), Inverted, 2, 2,
         "There is not enough memory to apply this filter."},
        {"Paste", Armed([](TMainForm& f) { f.EditPaste->Execute(); }), nullptr, 0, 0,
         "There is not enough memory to paste this image.", true},
    };
}

class OutOfMemorySweepTest : public InvertFilterTest, public ::testing::WithParamInterface<TSweepCase> {
protected:
    void SetUp() override
    {
        InvertFilterTest::SetUp();
        if (HasFatalFailure())
            return;
        // One run first, so that Last Filter has a filter to repeat.
        TChildForm* first = OpenImage(DistinctPixelsImage(2, 2), "first.png");
        Form->AdvPopupMenuFilters->Items()->Find("Talvenor Invert")->Click();
        ASSERT_TRUE(Form->miLastFilterAdv->Enabled());
        delete first;
        // The clipboard holds an image to paste, and what a clean paste makes of it.
        CopyBitmap32ToClipboard(DistinctPixelsImage(7, 2));
        Form->EditPaste->Execute();
        ASSERT_NE(Form->ActiveChildForm(), nullptr);
        Pasted = Form->ActiveChildForm()->ImgView->Bitmap();
        delete Form->ActiveChildForm();
        DrainMessages();
    }
    void TearDown() override
    {
        alloc_failure::disarm();
        InvertFilterTest::TearDown();
    }

    // A window whose history holds A, B and C and shows B (one Undo done).
    TChildForm* OpenWithHistory()
    {
        TChildForm* child = OpenImage(StateA());
        for (const TBitmap32& state : {StateB(), StateC()}) {
            child->ImgView->Bitmap().Assign(state);
            child->PushUndo();
        }
        child->Undo();
        // The view's storage holds B exactly, so that stepping to A or C must allocate.
        TBitmap32 exact(child->ImgView->Bitmap());
        child->ImgView->Bitmap().SwapPixels(exact);
        DrainMessages();
        return child;
    }

    // Whether closing Child would ask about unsaved changes (the question is answered Cancel).
    static bool AsksBeforeClosing(TChildForm* Child)
    {
        TBoxWatcher question(IDCANCEL);
        bool canClose = true;
        Child->FormCloseQuery(Child, canClose);
        const auto boxes = question.Boxes();
        return !boxes.empty() && boxes[0].Text() == "Save changes to this photo?";
    }

    // The window shows Shown at history position Pos with top Top, which is the history's current
    // state; the menus (of the active window) and the close question agree with it.
    void ExpectConsistent(TChildForm* Child, const TBitmap32& Shown, int Pos, int Top, const std::string& Where,
                          bool Active = true)
    {
        const TUndoUnit& h = Child->History();
        EXPECT_TRUE(SamePixels(Child->ImgView->Bitmap(), Shown)) << Where;
        EXPECT_EQ(h.Pos(), Pos) << Where;
        EXPECT_EQ(h.Top(), Top) << Where;
        EXPECT_TRUE(SamePixels(Child->ImgView->Bitmap(), h.Current())) << Where << ": the view shows the current state";
        if (Active) {
            EXPECT_EQ(Form->miUndo->Enabled(), h.CanUndo()) << Where;
            EXPECT_EQ(Form->miRedo->Enabled(), h.CanRedo()) << Where;
        }
        EXPECT_EQ(AsksBeforeClosing(Child), !SamePixels(Child->ImgView->Bitmap(), h.State(0)))
            << Where << ": a changed image asks before closing, an unchanged one does not";
    }

    TBitmap32 Pasted;
};

TEST_P(OutOfMemorySweepTest, NoFailingAllocationLosesAChangeOrContradictsTheWindow)
{
    const TSweepCase& c = GetParam();
    const TBitmap32 b = StateB();
    const TBitmap32 after = c.NewWindow ? Pasted : c.Result(b);
    int failedPoints = 0;
    bool finished = false;
    for (int n = 1; n <= 3000 && !finished; ++n) {
        const std::string where = std::string(c.Name) + ", allocation " + std::to_string(n);
        TChildForm* child = OpenWithHistory();
        bool fired = false;
        std::vector<TShownBox> boxes;
        {
            TBoxWatcher watcher;
            try {
                c.Run(*Form, n);
            } catch (...) {
                alloc_failure::disarm();
                Application->HandleException(Form);
            }
            alloc_failure::disarm();
            fired = alloc_failure::fired();
            DrainMessages();
            boxes = watcher.Boxes();
        }
        finished = !fired;
        failedPoints += fired ? 1 : 0;

        TChildForm* active = Form->ActiveChildForm();
        bool done = false;  // the command's change is there
        if (c.NewWindow && active != child) {
            ASSERT_NE(active, nullptr) << where;
            done = true;
            ExpectConsistent(active, after, 0, 0, where + ", new window");
            ExpectConsistent(child, b, 1, 2, where + ", window pasted over", false);
        } else {
            ASSERT_EQ(active, child) << where;
            const TUndoUnit& h = child->History();
            done = !c.NewWindow && h.Pos() == c.PosAfter;
            if (done)
                ExpectConsistent(child, after, c.PosAfter, c.TopAfter, where + ", done");
            else
                ExpectConsistent(child, b, 1, 2, where + ", not done");
        }
        if (!fired) {
            EXPECT_TRUE(done) << where << ": the command ran without a failure";
            EXPECT_TRUE(boxes.empty()) << where << ": " << (boxes.empty() ? "" : boxes[0].Text());
        } else {
            ASSERT_EQ(boxes.size(), 1u) << where << ": exactly one message";
            const std::string text = boxes[0].Text();
            if (done)
                EXPECT_TRUE(!c.NoMemoryText || text != c.NoMemoryText) << where << ": says undone but was done";
            else
                EXPECT_TRUE(text == GenericNoMemory || (c.NoMemoryText && text == c.NoMemoryText))
                    << where << ": " << text;
        }

        // Every window goes before the next point.
        while (TChildForm* open = Form->ActiveChildForm())
            delete open;
        DrainMessages();
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(finished) << c.Name << " never ran to its end";
    EXPECT_GT(failedPoints, 0) << c.Name << " allocates nothing";
    RecordProperty("FailurePoints", failedPoints);
}

INSTANTIATE_TEST_SUITE_P(Commands, OutOfMemorySweepTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
