// The filter commands on a real main window with our test filter "Talvenor Invert".
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "ImageFixtures.h"
#include "InvertFilterFixture.h"
#include "BoxWatcher.h"
#include "PSFilterHost.h"
#include "ProgressUnit.h"

namespace {

// This must match the caption of the Filters item and, after About, the caption of the Help item.
constexpr const char* PluginName = "Talvenor Invert";
// The Last Filter test expects the plug-in to see this value again after the test resets the
// plug-in's value to 0.
constexpr int32_t KeptParameter = 0x1E5;

void PostKeyDown(HWND Wnd, WPARAM Key)
{
    // An lParam of 1 is a repeat count of one, as a single real key press gives.
    PostMessageA(Wnd, WM_KEYDOWN, Key, 1);
}

bool KeyDownPending()
{
    MSG msg;
    // PM_NOREMOVE only looks at the queue, so the check leaves it unchanged; a null window covers
    // every window of this thread.
    return PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) != FALSE;
}

class FilterCommandsTest : public InvertFilterTest {
protected:
    void SetUp() override
    {
        InvertFilterTest::SetUp();
        // A fatal failure in the base setup leaves no menu to search, so the lookup is skipped.
        if (HasFatalFailure())
            return;
        Item = Form->AdvPopupMenuFilters->Items()->Find(PluginName);
        ASSERT_NE(Item, nullptr);
    }
    // Clicks the Filters item; an error goes to the application's error box, as from the menu.
    void ClickFilter()
    {
        try {
            Item->Click();
        } catch (...) {
            // The application's handler shows the error box that TBoxWatcher records, as a click
            // from the menu would.
            Application->HandleException(Form);
        }
    }

    // Opens Before, has the filter answer Result to Selector and runs it from the menu; returns
    // the new window and the boxes shown meanwhile.
    std::pair<TChildForm*, std::vector<TShownBox>> RunAnswering(const TBitmap32& Before, int Selector, int16_t Result)
    {
        TChildForm* child = OpenImage(Before);
        // Only this one selector gets Result; the other selectors keep the answers the script
        // already holds.
        Script.Results[Selector] = Result;
        TBoxWatcher boxes;
        ClickFilter();
        // The boxes are taken before the watcher is destroyed at the end of this scope.
        return {child, boxes.Boxes()};
    }

    TMenuItem* Item = nullptr;
};

// What the test saw while the filter ran, recorded from the filter's band hook.
struct TSeen {
    HWND Main = nullptr;
    // The default of -1 matches no band, so no Escape is posted unless a test sets a band.
    int EscapeAtBand = -1;
    std::vector<bool> Visible;
    std::vector<std::string> Label;
    std::vector<int> Position, Max;
    bool VisibleAfterCancelProgress = false;
};

void RecordBand(void* Context, int Band)
{
    auto* seen = static_cast<TSeen*>(Context);
    // A negative band is the report the filter sends after a cancel, and only visibility is
    // recorded for it.
    if (Band < 0) {
        seen->VisibleAfterCancelProgress = ProgressForm->Visible();
        return;
    }
    seen->Visible.push_back(ProgressForm->Visible());
    seen->Label.push_back(ProgressForm->lblProgress->Caption());
    seen->Position.push_back(ProgressForm->ProgressBar->Position());
    seen->Max.push_back(ProgressForm->ProgressBar->Max());
    // Escape is posted during this band, so the host's next abort test finds it. With EscapeAtBand
    // 1, the run makes two continue calls.
    if (Band == seen->EscapeAtBand)
        PostKeyDown(seen->Main, VK_ESCAPE);
}

TEST_F(FilterCommandsTest, AFilterRunChangesTheImagePushesUndoAndEnablesLastFilter)
{
    const TBitmap32 before = DistinctPixelsImage(5, 4);
    TChildForm* child = OpenImage(before);
    TSeen seen;
    Script.OnBand = RecordBand;
    Script.Context = &seen;

    ClickFilter();

    EXPECT_TRUE(SamePixels(child->ImgView->Bitmap(), Inverted(before)));
    // Pos and Top are 1 because one state was pushed above the base, and that state holds the
    // inverted image.
    EXPECT_EQ(child->History().Pos(), 1);
    EXPECT_EQ(child->History().Top(), 1);
    EXPECT_TRUE(SamePixels(child->History().State(1), Inverted(before)));
    for (TMenuItem* last : {Form->miLastFilter, Form->miLastFilterAdv}) {
        EXPECT_TRUE(last->Enabled());
        EXPECT_EQ(last->Caption(), "Execute last filter");
    }
    EXPECT_EQ(Form->LastFilterIndex(), Item->Tag);
    EXPECT_EQ(Form->PSFilterHost->GetLibraryHandle(), nullptr) << "unloaded after the run";
    // Calls is indexed by selector, and a 5 x 4 image gives four continue calls, one per row.
    EXPECT_EQ(Script.Calls[1], 1);
    EXPECT_EQ(Script.Calls[4], 4) << "one continue call per row";
    EXPECT_EQ(Script.Calls[5], 1);

    // The progress window showed the filter's name and the filter's own progress, and is gone.
    ASSERT_EQ(seen.Visible.size(), 4u);
    for (size_t band = 0; band < seen.Visible.size(); ++band) {
        EXPECT_TRUE(seen.Visible[band]);
        EXPECT_EQ(seen.Label[band], "Applying Filter Talvenor Invert...");
    }
    // Position 1 of Max 4 at the second band is the report sent after the first row.
    EXPECT_EQ(seen.Position[1], 1) << "the report before the second band: 1 of 4 rows";
    EXPECT_EQ(seen.Max[1], 4);
    EXPECT_FALSE(ProgressForm->Visible());
}

TEST_F(FilterCommandsTest, EscapeCancelsRestoresTheImageAndStillPushesAState)
{
    const TBitmap32 before = DistinctPixelsImage(4, 6);
    TChildForm* child = OpenImage(before);
    TSeen seen;
    // Escape goes to the main window's queue, where the abort test looks for key downs.
    seen.Main = Form->Handle();
    seen.EscapeAtBand = 1;
    Script.OnBand = RecordBand;
    Script.Context = &seen;
    // The filter reports progress even after it is told to abort, which shows that such a report
    // brings the window back.
    Script.ProgressAfterAbort = true;

    ClickFilter();

    EXPECT_EQ(Script.AbortAnswers, 1);
    EXPECT_EQ(Script.Calls[4], 2) << "the run stops after the band whose abort test saw Escape";
    EXPECT_GE(Script.Calls[5], 1) << "a cancel still calls finish";
    // The image comes back even though the first bands were written, and the history still gets a
    // state holding the unchanged image.
    EXPECT_TRUE(SamePixels(child->ImgView->Bitmap(), before));
    EXPECT_EQ(child->History().Top(), 1);
    EXPECT_TRUE(SamePixels(child->History().State(1), before));
    EXPECT_TRUE(Form->miLastFilterAdv->Enabled());
    EXPECT_TRUE(seen.VisibleAfterCancelProgress) << "progress after the cancel shows the window again";
    EXPECT_FALSE(ProgressForm->Visible()) << "hidden again after the run";
}

TEST_F(FilterCommandsTest, OtherKeysPressedDuringARunAreDrainedWithoutEffect)
{
    const TBitmap32 before = DistinctPixelsImage(3, 3);
    TChildForm* child = OpenImage(before);
    // Key downs other than Escape are queued before the run, plus a key up that must survive,
    // since only key downs are drained.
    PostKeyDown(Form->Handle(), 'A');
    PostKeyDown(Form->Handle(), VK_RETURN);
    PostMessageA(Form->Handle(), WM_KEYUP, 'A', 0);

    ClickFilter();

    EXPECT_TRUE(SamePixels(child->ImgView->Bitmap(), Inverted(before)));
    EXPECT_EQ(Script.AbortAnswers, 0);
    EXPECT_FALSE(KeyDownPending());
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE)) << "other messages stay queued";
}

TEST_F(FilterCommandsTest, EscapePressedDrainsEveryKeyDownAndFindsEscape)
{
    // The queue is emptied first, so keys left over from setup cannot decide the first check.
    DrainMessages();
    EXPECT_FALSE(TMainForm::EscapePressed());
    PostKeyDown(Form->Handle(), 'B');
    PostKeyDown(Form->Handle(), VK_ESCAPE);
    PostKeyDown(Form->Handle(), 'C');
    // Escape is found among other key downs, and all three key downs are removed.
    EXPECT_TRUE(TMainForm::EscapePressed());
    EXPECT_FALSE(KeyDownPending());
    PostKeyDown(Form->Handle(), 'D');
    // Once the queue is drained, a later key down without Escape answers false.
    EXPECT_FALSE(TMainForm::EscapePressed());
}

// Result codes that cancel: the image comes back, the run still counts for undo and Last Filter.
struct TCancelCase {
    int Selector;
    int16_t Result;
};
class FilterCancelTest : public FilterCommandsTest, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(FilterCancelTest, ACancelRestoresTheImage)
{
    const TBitmap32 before = DistinctPixelsImage(4, 3);
    // Each case answers one selector with a code that cancels.
    const auto [child, boxes] = RunAnswering(before, GetParam().Selector, GetParam().Result);

    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(SamePixels(child->ImgView->Bitmap(), before));
    EXPECT_EQ(child->History().Top(), 1);
    EXPECT_TRUE(Form->miLastFilter->Enabled());
    EXPECT_EQ(Form->PSFilterHost->GetLibraryHandle(), nullptr);
}

// The cancel cases are -128 from selectors 1 and 4, a positive 1 from selector 4 and 3 from
// selector 2; none shows a box.
INSTANTIATE_TEST_SUITE_P(Codes, FilterCancelTest,
                         ::testing::Values(TCancelCase{1, -128}, TCancelCase{4, -128}, TCancelCase{4, 1},
                                           TCancelCase{2, 3}));

// Negative codes: the error box says the code's text; undo, Last Filter and the window stay.
struct TErrorCase {
    int Selector;
    int16_t Result;
    const char* Message;
};
class FilterErrorTest : public FilterCommandsTest, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(FilterErrorTest, AnErrorReachesTheErrorBoxAndLeavesTheHistoryAlone)
{
    const auto [child, seen] = RunAnswering(DistinctPixelsImage(4, 3), GetParam().Selector, GetParam().Result);

    // Exactly one box must appear, carrying the text for the code.
    ASSERT_TRUE(OneBox(seen, "Talvenor Velvane", GetParam().Message));
    EXPECT_EQ(child->History().Top(), 0);
    EXPECT_FALSE(Form->miLastFilter->Enabled());
    EXPECT_FALSE(Form->miLastFilterAdv->Enabled());
    EXPECT_EQ(Form->miLastFilterAdv->Caption(), "Last Filter");
    EXPECT_EQ(Form->PSFilterHost->GetLibraryHandle(), nullptr) << "unloaded also after an error";
    // Only a selector 4 error checks that the window stays up, since that is the case where bands
    // ran with the window shown.
    if (GetParam().Selector == 4) {
        EXPECT_TRUE(ProgressForm->Visible()) << "a visible progress window stays after an error";
    }
}

// Each known code has its own text, and -7777 gets the generic unknown-error text.
INSTANTIATE_TEST_SUITE_P(Codes, FilterErrorTest,
                         ::testing::Values(TErrorCase{4, -50, "Error in user parameter list."},
                                           TErrorCase{1, -30101,
                                                      "The plug-in does not support the current color mode."},
                                           TErrorCase{2, -7777, "Unknown plug-in error."}));

// A plug-in that fails after some of its bands were written back: the window does not keep a
// result that the history does not have.
struct TFailAtBand {
    TInvertScript* Script;
    // Image points at the window's own bitmap, so the hook sees bands as they are written back.
    const TBitmap32* Image;
    TBitmap32 FirstRowInverted;
    bool PartlyWritten = false;
};

TEST_F(FilterCommandsTest, AnErrorPartWayPutsTheImageBackAsItWasBeforeTheRun)
{
    const TBitmap32 before = DistinctPixelsImage(4, 6);
    TChildForm* child = OpenImage(before);
    TFailAtBand fail{&Script, &child->ImgView->Bitmap(), Inverted(before)};
    Script.Context = &fail;
    Script.OnBand = [](void* Context, int Band) {
        auto* f = static_cast<TFailAtBand*>(Context);
        if (Band != 2)
            return;
        // Pixel (0, 0) lies in the first band, so if it matches the inverted image, write-back
        // happened before the failure.
        f->PartlyWritten = f->Image->Pixel(0, 0) == f->FirstRowInverted.Pixel(0, 0);
        // The failure is set during band 2, so the first bands have already run with success.
        f->Script->Results[4] = -50;  // this band's continue call fails
    };
    TBoxWatcher boxes;

    ClickFilter();

    ASSERT_TRUE(fail.PartlyWritten) << "the first bands were in the image when the plug-in failed";
    ASSERT_TRUE(OneBox(boxes.Boxes(), "Talvenor Velvane", "Error in user parameter list."));
    // After the failure, the window shows the image from before the run and the history has no
    // state to undo.
    EXPECT_TRUE(SamePixels(child->ImgView->Bitmap(), before));
    EXPECT_EQ(child->History().Top(), 0);
    EXPECT_FALSE(Form->miUndo->Enabled());
}

TEST_F(FilterCommandsTest, AnErrorAfterASuccessfulRunKeepsLastFilterAndTheProgressWindowUntilTheNextGoodRun)
{
    TChildForm* child = OpenImage(DistinctPixelsImage(3, 2));
    // A first good run enables Last Filter and pushes state 1.
    ClickFilter();
    ASSERT_TRUE(Form->miLastFilterAdv->Enabled());
    {
        TBoxWatcher boxes;
        // The next run's continue call fails with the code whose text is Disk full.
        Script.Results[4] = -34;
        ClickFilter();
        ASSERT_TRUE(OneBox(boxes.Boxes(), "Talvenor Velvane", "Disk full."));
    }
    // The failed run adds no state, keeps Last Filter from the earlier run and leaves the progress
    // window up.
    EXPECT_TRUE(Form->miLastFilterAdv->Enabled());
    EXPECT_EQ(child->History().Top(), 1);
    EXPECT_TRUE(ProgressForm->Visible());

    Script.Results[4] = 0;
    ClickFilter();
    // A good run after the error pushes state 2 and hides the window.
    EXPECT_EQ(child->History().Top(), 2);
    EXPECT_FALSE(ProgressForm->Visible());
}

TEST_F(FilterCommandsTest, AFilterFileThatNoLongerLoadsLeavesTheImageButCountsAsARun)
{
    const TBitmap32 before = DistinctPixelsImage(3, 2);
    TChildForm* child = OpenImage(before);
    // The plug-in record now names a file that does not exist, so the load fails before any
    // plug-in call.
    Form->PluginList()->GetPlugin(Item->Tag)->FileName = PluginFolder() + "\\gone.8bf";
    TBoxWatcher boxes;

    ClickFilter();

    EXPECT_TRUE(boxes.Boxes().empty());
    for (int calls : Script.Calls)
        EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SamePixels(child->ImgView->Bitmap(), before));
    EXPECT_EQ(child->History().Top(), 1);
    EXPECT_TRUE(Form->miLastFilterAdv->Enabled());
    // The caption was set even though the load failed, so the run went through the progress path
    // before the window was hidden again.
    EXPECT_EQ(ProgressForm->lblProgress->Caption(), "Applying Filter Talvenor Invert...");
    EXPECT_FALSE(ProgressForm->Visible());
}

TEST_F(FilterCommandsTest, AFilterWithoutAnImageSaysSorryAndLeavesTheHostAlone)
{
    // No image window is open in this test.
    TBoxWatcher boxes;
    ClickFilter();
    const auto seen = boxes.Boxes();
    ASSERT_TRUE(OneBox(seen, "Sorry", "You must have an image open first."));
    EXPECT_EQ(Form->StatusBar->PanelText(0), "No Image Loaded.");
    for (int calls : Script.Calls)
        EXPECT_EQ(calls, 0);
    // The host was never given a bitmap.
    EXPECT_EQ(Form->PSFilterHost->Bitmap, nullptr);
}

TEST_F(FilterCommandsTest, LastFilterDoesNothingBeforeTheFirstRun)
{
    OpenImage(DistinctPixelsImage(2, 2));
    TBoxWatcher boxes;
    // Both the action and the menu handler are tried, and neither reaches the plug-in while no
    // filter has run.
    Form->LastFilter->Execute();
    Form->ClickLastFilter(Form->miLastFilter);
    EXPECT_TRUE(boxes.Boxes().empty());
    for (int calls : Script.Calls)
        EXPECT_EQ(calls, 0);
}

TEST_F(FilterCommandsTest, LastFilterRepeatsTheFilterWithItsKeptParametersOnTheActiveImage)
{
    OpenImage(DistinctPixelsImage(3, 3), "first.png");
    ClickFilter();
    ASSERT_EQ(Script.Calls[1], 1);
    const TBitmap32 second = DistinctPixelsImage(6, 2);
    TChildForm* other = OpenImage(second, "second.png");
    ASSERT_EQ(Form->ActiveChildForm(), other);
    // The value is reset, so the check below shows the kept value came back through Last Filter.
    Script.ParameterValue = 0;

    ASSERT_TRUE(Form->LastFilter->Execute());

    // Last Filter skips the parameters selector but calls the start selector (3) a second time.
    EXPECT_EQ(Script.Calls[1], 1) << "no parameters selector for Last Filter";
    EXPECT_EQ(Script.Calls[3], 2);
    EXPECT_EQ(Script.ParameterValue, KeptParameter);
    // Last Filter works on the active window, which is the one opened last, not the first image.
    EXPECT_TRUE(SamePixels(other->ImgView->Bitmap(), Inverted(second)));
    EXPECT_EQ(other->History().Top(), 1);
}

// Colour requests: the dialog for "choose" only; the components the plug-in sees afterwards.
struct TColourCase {
    const char* Name;
    int Selector;
    int Button;  // what the watcher presses in the colour dialog
    bool DialogShown;
    int16_t Expected[4];
};
class ColourRequestTest : public FilterCommandsTest, public ::testing::WithParamInterface<TColourCase> {};

TEST_P(ColourRequestTest, TheColourDialogAnswersChooseRequests)
{
    OpenImage(DistinctPixelsImage(2, 2));
    // The dialog's colour differs from the plug-in's own colour, so each case shows which colour
    // the plug-in gets back.
    Form->ColorDialog1->Color = RGB(10, 20, 30);
    Script.ColorSelector = GetParam().Selector;
    TBoxWatcher boxes(GetParam().Button);

    ClickFilter();

    EXPECT_EQ(boxes.Boxes().size(), GetParam().DialogShown ? 1u : 0u);
    EXPECT_EQ(Script.ColorResult, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Script.ColorAnswer[i], GetParam().Expected[i]) << "component " << i;
}

// Confirming takes the dialog's 10, 20, 30 and keeps the fourth component 44. A cancel, or a
// convert request without a dialog, leaves 11, 22, 33, 44.
INSTANTIATE_TEST_SUITE_P(Requests, ColourRequestTest,
                         ::testing::Values(TColourCase{"ChooseConfirmed", 0, IDOK, true, {10, 20, 30, 44}},
                                           TColourCase{"ChooseCancelled", 0, IDCANCEL, true, {11, 22, 33, 44}},
                                           TColourCase{"Convert", 1, IDOK, false, {11, 22, 33, 44}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FilterCommandsTest, AboutItemShowsThePluginsAboutBoxWithoutAnImage)
{
    // The About item sits in the Help menu under the filter's name.
    TMenuItem* about = Form->AdvPopupMenuHelp->Items()->Find(std::string("About ") + PluginName);
    ASSERT_NE(about, nullptr);
    about->Click();
    // Only selector 0 runs, the parameters selector is not called, and the library is unloaded
    // afterwards, all with no image open.
    EXPECT_EQ(Script.Calls[0], 1);
    EXPECT_EQ(Script.Calls[1], 0);
    EXPECT_EQ(Form->PSFilterHost->GetLibraryHandle(), nullptr);
}

}  // namespace
