// Every command that changes an image, with each of its allocations failing in turn, once or from
// then on (memory that stays short): whatever fails, the program goes on, the window shows the
// history's current state, the Undo and Redo items and the close question agree with it, and the
// user sees exactly one message when the command did not happen and none at all when it did. After a
// filter run, Last Filter and the host's kept parameters agree, and the progress window is gone once
// the run counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AllocationFailure.h"
#include "ImageFixtures.h"
#include "InvertFilterFixture.h"
#include "BoxWatcher.h"
#include "ModalScript.h"
#include "PSFilterHost.h"
#include "ProgressUnit.h"
#include "QV_ClipboardBitmap32.h"
#include "TVResize.h"

#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Transforms.h"
#include "win32/WindowProc.h"

namespace {

constexpr const char* GenericNoMemory = "Out of memory.";
constexpr const char* InvertName = "Talvenor Invert";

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

using alloc_failure::Mode;

struct TSweepCase {
    const char* Name;
    // Runs the command the user's way; the n-th allocation from the command's start fails (and with
    // FromThenOn every later one).
    std::function<void(TMainForm&, int, Mode)> Run;
    // The window's image after the command succeeded, from B.
    std::function<TBitmap32(const TBitmap32&)> Result;
    int PosAfter = 2;
    int TopAfter = 2;
    // The command's own message when it cannot be done for lack of memory.
    const char* NoMemoryText = nullptr;
    bool NewWindow = false;  // paste makes a window of its own
    bool Filter = false;     // a run of the test filter, "Talvenor Invert"
};

void PrintTo(const TSweepCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Arms the failure, then runs Command on the main form as its menu or action would.
std::function<void(TMainForm&, int, Mode)> Armed(std::function<void(TMainForm&)> Command)
{
    return [Command](TMainForm& Form, int N, Mode M) {
        alloc_failure::arm(N, M);
        Command(Form);
    };
}

// The value our test filter stores in the parameters it keeps; 0 for no block.
int32_t KeptValue(psapi::Handle Parameters)
{
    const HGLOBAL block = static_cast<HGLOBAL>(static_cast<void*>(Parameters));
    if (!block)
        return 0;
    const auto* value = static_cast<const int32_t*>(GlobalLock(block));
    const int32_t kept = value ? *value : 0;
    GlobalUnlock(block);
    return kept;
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
         [](TMainForm& f, int N, Mode M) {
             TModalScript script({[] { TypeInto(ShownResizeDialog()->ResizeWidthEdit, "3"); },
                                  [N, M] {
                                      ClickOn(ShownResizeDialog()->OKButton);
                                      alloc_failure::arm(N, M);
                                  }});
             f.AdvGlowButton9->Click();
         },
         Resized, 2, 2, "There is not enough memory to resize this image to 3 x 2 pixels."},
        {"Filter", Armed([](TMainForm& f) { f.AdvPopupMenuFilters->Items()->Find(InvertName)->Click(); }), Inverted,
         2, 2, "There is not enough memory to apply this filter.", false, true},
        {"LastFilter", Armed([](TMainForm& f) { f.LastFilter->Execute(); }), Inverted, 2, 2,
         "There is not enough memory to apply this filter.", false, true},
        {"Paste", Armed([](TMainForm& f) { f.EditPaste->Execute(); }), nullptr, 0, 0,
         "There is not enough memory to paste this image.", true},
    };
}

class OutOfMemorySweepTest : public InvertFilterTest,
                             public ::testing::WithParamInterface<std::tuple<TSweepCase, Mode>> {
protected:
    void SetUp() override
    {
        InvertFilterTest::SetUp();
        if (HasFatalFailure())
            return;
        // Only the rows that need them pay for these: a filter run, so that Last Filter has a filter
        // to repeat, and for a paste, an image on the clipboard and what a clean paste makes of it.
        const TSweepCase& c = std::get<0>(GetParam());
        if (c.Filter) {
            TChildForm* first = OpenImage(DistinctPixelsImage(2, 2), "first.png");
            Form->AdvPopupMenuFilters->Items()->Find(InvertName)->Click();
            ASSERT_TRUE(Form->miLastFilterAdv->Enabled());
            delete first;
        }
        if (c.NewWindow) {
            CopyBitmap32ToClipboard(DistinctPixelsImage(7, 2));
            Form->EditPaste->Execute();
            ASSERT_NE(Form->ActiveChildForm(), nullptr);
            Pasted = Form->ActiveChildForm()->ImgView->Bitmap();
            delete Form->ActiveChildForm();
        }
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

    // After a filter run at one point: Last Filter names our filter and the host keeps parameters of
    // its, new ones when the run counted, and the progress window is gone once the run counted.
    void ExpectLastFilterAgrees(const TSweepCase& c, bool Counted, psapi::Handle KeptBefore, const std::string& Where)
    {
        for (TMenuItem* item : {Form->miLastFilter, Form->miLastFilterAdv}) {
            EXPECT_TRUE(item->Enabled()) << Where;
            EXPECT_EQ(item->Caption(), "Execute last filter") << Where;
        }
        EXPECT_EQ(Form->LastFilterIndex(), Form->AdvPopupMenuFilters->Items()->Find(InvertName)->Tag) << Where;
        const psapi::Handle kept = Form->PSFilterHost->GetLastParameters();
        if (c.Name == std::string("LastFilter")) {
            EXPECT_EQ(kept, KeptBefore) << Where << ": a Last Filter run keeps the parameters it was given";
        } else if (Counted) {
            EXPECT_EQ(KeptValue(kept), 0x1E5) << Where << ": the run that counted left its parameters";
        } else {
            EXPECT_TRUE(kept == nullptr || kept == KeptBefore) << Where << ": a failed run leaves no parameters";
        }
        EXPECT_EQ(Form->PSFilterHost->GetPluginData(), 0) << Where;
        if (Counted) {
            EXPECT_FALSE(ProgressForm->Visible()) << Where << ": the progress window goes once the run counted";
        }
    }

    TBitmap32 Pasted;
};

TEST_P(OutOfMemorySweepTest, NoFailingAllocationLosesAChangeOrContradictsTheWindow)
{
    const auto& [c, mode] = GetParam();
    const TBitmap32 b = StateB();
    const TBitmap32 after = c.NewWindow ? Pasted : c.Result(b);
    int failedPoints = 0;
    bool finished = false;
    for (int n = 1; n <= 3000 && !finished; ++n) {
        const std::string where = std::string(c.Name) + ", allocation " + std::to_string(n);
        TChildForm* child = OpenWithHistory();
        const int finishes = Script.Calls[5];
        const psapi::Handle keptBefore = Form->PSFilterHost->GetLastParameters();
        bool fired = false;
        std::vector<TShownBox> boxes;
        {
            TBoxWatcher watcher;
            try {
                c.Run(*Form, n, mode);
            } catch (...) {
                // As the window procedure that ran the command reports it: while memory is still short.
                win32::reportException(Form->Handle(), Form);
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
        } else if (done) {
            // After a change that was recorded, no box at all: not even a generic one, which would
            // have the user believe it did not happen.
            for (const TShownBox& box : boxes)
                ADD_FAILURE() << where << ": a box after the change was recorded: " << box.Text();
        } else {
            // Also when memory stays short: the boxes take none to show.
            ASSERT_EQ(boxes.size(), 1u) << where << ": exactly one message";
            for (const TShownBox& box : boxes) {
                const std::string text = box.Text();
                EXPECT_TRUE(text == GenericNoMemory || (c.NoMemoryText && text == c.NoMemoryText))
                    << where << ": " << text;
            }
        }
        if (c.Filter)
            ExpectLastFilterAgrees(c, Script.Calls[5] != finishes, keptBefore, where);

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

INSTANTIATE_TEST_SUITE_P(Commands, OutOfMemorySweepTest,
                         ::testing::Combine(::testing::ValuesIn(Cases()), ::testing::Values(Mode::Once, Mode::FromThenOn)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) == Mode::Once ? "_Once" : "_FromThenOn");
                         });

}  // namespace
