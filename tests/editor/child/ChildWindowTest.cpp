// The image windows inside a real main window: open, close question, undo menus, zoom and
// fitting, save and dropped files, panning. Dialogs are answered by a watcher thread.
#include "ChildUnit.h"
#include "MainUnit.h"
#include "MainWindowFixture.h"
#include "VclTestSupport.h"

#include "BoxWatcher.h"
#include "KeysDown.h"
#include "TestImages.h"

#include "imageen/ImageEnIO.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using TStep = std::function<void(const TShownBox&)>;

TStep Answer(int id)
{
    // Presses button `id` in the box the watcher found, e.g. IDNO on the close question or IDOK on
    // a Sorry box.
    return [id](const TShownBox& d) { TBoxWatcher::Press(d.Wnd, id); };
}

TStep TypeFileName(const std::string& name)
{
    // A step for file dialogs: EnterFileName puts `name` into the dialog. In a TCloseCase, IDOK is
    // turned into this step rather than into a button press.
    return [name](const TShownBox& d) { EnterFileName(d.Wnd, name); };
}

// Answers the dialogs in the order given; any further dialog is cancelled.
class TScript {
public:
    explicit TScript(std::vector<TStep> steps)
        : FSteps(std::move(steps)),
          FWatcher(
              [this](const TShownBox& d) {
                  // The callback runs on the watcher's thread, so FNext is atomic. The
                  // fetch-and-increment gives each box the next step in the order the boxes
                  // appear.
                  const size_t i = FNext++;
                  // Any box past the end of the script is cancelled, so an unexpected dialog
                  // cannot leave a test waiting forever.
                  if (i < FSteps.size())
                      FSteps[i](d);
                  else
                      TBoxWatcher::Press(d.Wnd, IDCANCEL);
                  return 0;
              },
              SettledDialogs)
    {
    }
    // Every box the watcher has seen so far, in order. Tests use it to check which questions came
    // and how many.
    [[nodiscard]] std::vector<TShownBox> Seen() { return FWatcher.Boxes(); }

private:
    std::vector<TStep> FSteps;
    std::atomic<size_t> FNext{0};
    // Declared last so that it is constructed after FSteps and FNext, which its callback reads,
    // and destroyed before them.
    TBoxWatcher FWatcher;
};

class ChildWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fixed 1024 x 768 main window keeps the fitting numbers repeatable; the first test
        // checks the available width against 1024.
        Form->SetBounds(0, 0, 1024, 768);
    }

    std::string WriteImage(const std::string& name, int w, int h)
    {
        // Writes a w x h gradient into the test's folder through TImageEnIO and returns the full
        // path, ready for Open.
        TBitmap32 image = GradientImage(w, h);
        TImageEnIO io;
        io.SetAttachedBitmap(&image);
        const std::string path = Folder / name;
        io.SaveToFile(path);
        return path;
    }

    TChildForm* Open(const std::string& path)
    {
        // After a successful load the active child is the new window; tests that expect a failure
        // check MDIChildCount instead.
        Form->LoadImageFile(path);
        return Form->ActiveChildForm();
    }

    // A change of the image as a command makes it: new pixels (and maybe size), then a push.
    static void Change(TChildForm* child, TColor32 colour, int w = 0, int h = 0)
    {
        TBitmap32& image = child->ImgView->Bitmap();
        if (w > 0)
            image.SetSize(w, h);
        image.Clear(colour);
        // Changed comes before PushUndo, so the history records the new pixels; the tests show
        // that this push is what enables the Undo menu item.
        image.Changed();
        child->PushUndo();
    }

    static TPoint OuterSize(TChildForm* child)
    {
        // The whole child window, frame included, as GetWindowRect reports it. It is compared with
        // the zoomed image size plus the frame extras.
        RECT r{};
        GetWindowRect(child->Handle(), &r);
        return {r.right - r.left, r.bottom - r.top};
    }

    // Text of the status bar's first panel, where the image size and zoom are shown.
    std::string Status() { return Form->StatusBar->PanelText(0); }

    TTempFolder Folder;
};

TEST_F(ChildWindowTest, OpeningAFileMakesAWindowSizedForItsImage)
{
    // 3000 x 2000 is far wider than the 1024-pixel main window, so the image opens scaled down,
    // with linear resampling, at the top-left and with no scroll offset.
    const std::string path = WriteImage("big photo.png", 3000, 2000);
    TChildForm* child = Open(path);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Caption(), "big photo.png");
    EXPECT_EQ(child->ImgView->Bitmap().Width(), 3000);
    EXPECT_STREQ(child->ImgView->Bitmap().Resampler()->ClassName(), "TLinearResampler");
    EXPECT_EQ(child->ImgView->ScaleMode(), smScale);

    const TFrameExtras e = Form->FrameExtras();
    EXPECT_EQ(e.BH, GetSystemMetrics(SM_CYMENU) + 122 + 19);
    EXPECT_EQ(e.AW, 1024 - e.EW);
    // The expected size comes from NewWindowSize fed the same frame extras, so this check holds
    // for any system metrics. The fixed 777 x 546 below is checked only on the metrics it was
    // worked out for.
    const TNewWindowSize expected = NewWindowSize(3000, 2000, e);
    EXPECT_EQ(child->ImgView->Scale(), expected.Scale);
    EXPECT_EQ(OuterSize(child), (TPoint{expected.Width, expected.Height}));
    EXPECT_EQ(child->Left(), 0);
    EXPECT_EQ(child->Top(), 0);
    EXPECT_EQ(child->ImgView->OffsetHorz(), 0);
    EXPECT_EQ(child->ImgView->OffsetVert(), 0);
    if (e.EW == 27 && e.EH == 46 && e.BH == 160) {  // the worked example's metrics
        EXPECT_EQ(OuterSize(child), (TPoint{777, 546}));
    }
    // A freshly opened image has no history, so both Undo and Redo start disabled.
    EXPECT_FALSE(Form->miUndo->Enabled());
    EXPECT_FALSE(Form->miRedo->Enabled());
    Form->UpdateStatusBar();
    EXPECT_EQ(Status(), ImageStatusText(3000, 2000, expected.Scale));
}

TEST_F(ChildWindowTest, NamesThatAreNoFilesOpenNothingAndSayNothing)
{
    // The empty script would cancel any box; Seen being empty proves that neither a missing file
    // nor a folder path showed one.
    TScript script({});
    Form->LoadImageFile(Folder / "missing.png");
    Form->LoadImageFile(Folder.Path());
    EXPECT_EQ(Form->MDIChildCount(), 0);
    EXPECT_TRUE(script.Seen().empty());
}

TEST_F(ChildWindowTest, UndecodableFileIsReportedAndOpensNoWindow)
{
    const std::string path = Folder / "broken.jpg";
    WriteBytes(path, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'});
    // One error box is expected and answered with OK. Its caption must be Open Image, and its text
    // must name both the path and the format.
    TScript script({Answer(IDOK)});
    Form->LoadImageFile(path);
    EXPECT_EQ(Form->MDIChildCount(), 0);
    const auto seen = script.Seen();
    ASSERT_TRUE(OneBoxContaining(seen, "Open Image", path));
    EXPECT_TRUE(OneBoxContaining(seen, "Open Image", "JPEG"));
}

TEST_F(ChildWindowTest, UndoMenusFollowTheActiveWindow)
{
    TChildForm* a = Open(WriteImage("a.bmp", 40, 30));
    TChildForm* b = Open(WriteImage("b.bmp", 40, 30));
    ASSERT_EQ(Form->ActiveChildForm(), b);
    Change(b, 0xFF112233);
    EXPECT_TRUE(Form->miUndo->Enabled());
    EXPECT_FALSE(Form->miRedo->Enabled());

    // Activation goes through the MDI client window, as a user switch would. Window a has no
    // change of its own, so Undo turns off.
    SendMessageA(Form->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a->Handle()), 0);
    EXPECT_EQ(Form->ActiveChildForm(), a);
    EXPECT_FALSE(Form->miUndo->Enabled());

    SendMessageA(Form->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b->Handle()), 0);
    // Undoing b's one change brings back the gradient it was opened with and moves that step to
    // Redo.
    Form->ClickUndo(nullptr);
    EXPECT_FALSE(Form->miUndo->Enabled());
    EXPECT_TRUE(Form->miRedo->Enabled());
    EXPECT_EQ(b->ImgView->Bitmap().Pixel(0, 0), GradientImage(40, 30).Pixel(0, 0));

    // A change after the undo: nothing to redo any more.
    Change(b, 0xFF445566);
    // The new change cleared Redo, so redoing shows a Sorry! box, which this script dismisses with
    // OK.
    TScript script({Answer(IDOK)});
    Form->ClickRedo(nullptr);
    const auto seen = script.Seen();
    ASSERT_TRUE(OneBoxContaining(seen, "Sorry!", "There is nothing to redo."));

    b->Close();  // one change to undo: the question comes; No closes
}

TEST_F(ChildWindowTest, UndoAfterASizeChangeRefitsTheWindow)
{
    TChildForm* child = Open(WriteImage("small.png", 200, 100));
    const TPoint before = OuterSize(child);
    Change(child, 0xFF000000, 400, 300);
    // Change does not refit the window, so the fit is run explicitly before the sizes are
    // compared.
    Form->FitChildToImage();
    EXPECT_NE(OuterSize(child), before);
    Form->ClickUndo(nullptr);
    EXPECT_EQ(child->ImgView->Bitmap().Width(), 200);
    // Undoing the size change refits the window to exactly its earlier outer size.
    EXPECT_EQ(OuterSize(child), before);
}

TEST_F(ChildWindowTest, NothingToUndoSaysSo)
{
    Open(WriteImage("fresh.png", 20, 20));
    TScript script({Answer(IDOK)});
    Form->ClickUndo(nullptr);
    const auto seen = script.Seen();
    ASSERT_TRUE(OneBoxContaining(seen, "Sorry!", "There is nothing to undo."));
}

struct TCloseCase {
    const char* Name;
    // Closes: the window count must be 0 afterwards rather than 1. Written: whether saved.bmp must
    // exist afterwards.
    std::vector<int> Answers;  // question, then (for Yes) what the save dialog gets: IDOK types a name
    bool Closes;
    bool Written;
};

class CloseQuestionTest : public ChildWindowTest, public testing::WithParamInterface<TCloseCase> {};

TEST_P(CloseQuestionTest, AnswersDecideWhetherTheWindowCloses)
{
    TChildForm* child = Open(WriteImage("edit.png", 30, 20));
    // One change, so closing asks the question. An unchanged window would close without asking.
    Change(child, 0xFF808080);
    const std::string target = Folder / "saved.bmp";
    std::vector<TStep> steps;
    for (int a : GetParam().Answers)
        steps.push_back(a == IDOK ? TypeFileName(target) : Answer(a));
    TScript script(steps);
    child->Close();
    // Pending messages are handled first, so a close that finishes in the message loop is counted.
    DrainMessages();
    EXPECT_EQ(Form->MDIChildCount(), GetParam().Closes ? 0 : 1);
    EXPECT_EQ(FileExists(target), GetParam().Written);
    const auto seen = script.Seen();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].Caption, ProductName);
    EXPECT_NE(seen[0].Text("\n").find("Save changes to this photo?"), std::string::npos);
    // A window that stays open keeps its history, so a cancelled close loses no change.
    if (!GetParam().Closes) {
        EXPECT_TRUE(child->History().CanUndo()) << "history kept";
    }
}

// Each case is named after its Name field, so a failure reports e.g.
// Answers/CloseQuestionTest.AnswersDecideWhetherTheWindowCloses/no_closes.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         testing::Values(TCloseCase{"cancel_keeps_it", {IDCANCEL}, false, false},
                                         TCloseCase{"no_closes", {IDNO}, true, false},
                                         TCloseCase{"yes_saves_and_closes", {IDYES, IDOK}, true, true},
                                         // Unlike closing anyway, a cancelled save keeps the window and its changes.
                                         TCloseCase{
                                             "yes_then_cancelled_save_keeps_it", {IDYES, IDCANCEL}, false, false}),
                         [](const testing::TestParamInfo<TCloseCase>& info) { return std::string(info.param.Name); });

TEST_F(ChildWindowTest, ClosingTheMainWindowAsksEachChangedWindow)
{
    // one.png stays unchanged, so only two.png and three.png ask before closing.
    Open(WriteImage("one.png", 10, 10));
    Change(Open(WriteImage("two.png", 10, 10)), 0xFF010203);
    Change(Open(WriteImage("three.png", 10, 10)), 0xFF040506);
    {
        TScript script({Answer(IDNO), Answer(IDCANCEL)});
        // No for the first window and Cancel for the second: Cancel vetoes the whole close, and
        // all three windows remain, even the one answered No.
        EXPECT_FALSE(Form->CloseQuery());
        EXPECT_EQ(script.Seen().size(), 2u);
    }
    EXPECT_EQ(Form->MDIChildCount(), 3);
    // Answering No to both lets CloseQuery agree, and again exactly two boxes come.
    TScript script({Answer(IDNO), Answer(IDNO)});
    EXPECT_TRUE(Form->CloseQuery());
    EXPECT_EQ(script.Seen().size(), 2u);
}

TEST_F(ChildWindowTest, ReplaceQuestionAnsweredNoLeavesTheFileAlone)
{
    Open(WriteImage("image.png", 16, 16));
    const std::string existing = Folder / "existing.jpg";
    const std::vector<uint8_t> original = {'k', 'e', 'e', 'p'};
    WriteBytes(existing, original);
    // First the save dialog gets the name of the existing file, then the replace question is
    // answered No.
    TScript script({TypeFileName(existing), Answer(IDNO)});
    Form->ClickSaveImageFile(nullptr);
    // The four bytes written before must still be there unchanged.
    EXPECT_EQ(ReadBytes(existing), original);
    const auto seen = script.Seen();
    ASSERT_EQ(seen.size(), 2u);
    // seen[0] is the save dialog; seen[1] is the replace question, which carries the Save As
    // caption.
    EXPECT_EQ(seen[1].Caption, "Save As");
    EXPECT_NE(seen[1].Text("\n").find(existing + " already exists."), std::string::npos) << seen[1].Text("\n");
    EXPECT_NE(seen[1].Text("\n").find("Do you want to replace it?"), std::string::npos);
}

TEST_F(ChildWindowTest, SaveWritesOpaque24BitImages)
{
    TChildForm* child = Open(WriteImage("image.png", 16, 16));
    // Alpha 0 everywhere. Reading the file back gives the same colour with alpha 255, so saving
    // makes the pixels opaque.
    child->ImgView->Bitmap().Clear(Color32(10, 20, 30, 0));  // fully transparent
    const std::string target = Folder / "out.png";
    TScript script({TypeFileName(target)});
    Form->ClickSaveImageFile(nullptr);
    TBitmap32 back;
    TImageEnIO io;
    io.SetAttachedBitmap(&back);
    io.LoadFromFile(target);
    EXPECT_EQ(back.Pixel(3, 3), Color32(10, 20, 30, 255));
    EXPECT_EQ(child->Caption(), "image.png") << "the caption stays";
}

TEST_F(ChildWindowTest, SaveWithoutAnImageSaysSo)
{
    // With no child open, saving shows a Sorry box, which is answered OK, and sets the status to
    // No Image Loaded.
    TScript script({Answer(IDOK)});
    Form->ClickSaveImageFile(nullptr);
    const auto seen = script.Seen();
    ASSERT_TRUE(OneBoxContaining(seen, "Sorry", "You must have an image open first."));
    EXPECT_EQ(Status(), "No Image Loaded.");
}

TEST_F(ChildWindowTest, DroppedFilesOpenOneWindowEach)
{
    const std::vector<std::string> names = {WriteImage("d1.png", 10, 10), WriteImage("d2.jpg", 12, 10),
                                            WriteImage("d3.bmp", 14, 10)};
    // MakeDrop builds the drop handle for WM_DROPFILES. Each file opens its own window, and the
    // last one dropped ends up active.
    SendMessageA(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(names)), 0);
    EXPECT_EQ(Form->MDIChildCount(), 3);
    ASSERT_NE(Form->ActiveChildForm(), nullptr);
    EXPECT_EQ(Form->ActiveChildForm()->Caption(), "d3.bmp");

    // A dropped folder opens no window, so the count stays at 3.
    SendMessageA(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({Folder.Path()})), 0);
    EXPECT_EQ(Form->MDIChildCount(), 3);
}

TEST_F(ChildWindowTest, ZoomStepsChangeScaleResamplerAndStatus)
{
    TChildForm* child = Open(WriteImage("z.png", 300, 200));
    TImgView32* view = child->ImgView;
    // Zooming out from 1 gives 0.5 with the draft resampler, and zooming back in to 1 keeps it. 2
    // switches to nearest-neighbour resampling.
    Form->ClickZoomOut(nullptr);
    EXPECT_EQ(view->Scale(), 0.5f);
    EXPECT_STREQ(view->Bitmap().Resampler()->ClassName(), "TDraftResampler");
    Form->ClickZoomIn(nullptr);
    EXPECT_EQ(view->Scale(), 1.0f);
    EXPECT_STREQ(view->Bitmap().Resampler()->ClassName(), "TDraftResampler") << "1/2 -> 1 keeps the draft resampler";
    Form->ZoomInMenuClick(nullptr);
    EXPECT_EQ(view->Scale(), 2.0f);
    EXPECT_STREQ(view->Bitmap().Resampler()->ClassName(), "TNearestResampler");
    EXPECT_EQ(Status(), "300 x 200 pixels - 200% zoom");

    // Fitting at 1/3: the window takes 101 x 67 zoomed pixels plus the frame extras.
    view->SetScale(1.0f / 3);
    Form->FitChildToImage();
    const TFrameExtras e = Form->FrameExtras();
    EXPECT_EQ(OuterSize(child), (TPoint{101 + e.EW, 67 + e.EH}));

    // A maximised window keeps its size; the status still changes.
    child->SetWindowState(wsMaximized);
    const TPoint maximised = OuterSize(child);
    // The status reports 25% after this step even though the maximised window keeps its size.
    Form->ClickZoomOut(nullptr);
    EXPECT_EQ(OuterSize(child), maximised);
    EXPECT_EQ(Status(), "300 x 200 pixels - 25% zoom");
}

// Zoom keys queued faster than the window is refitted for each (a tiny image at a high zoom
// changes the window's size at every step): every press runs its zoom exactly once.
TEST_F(ChildWindowTest, ABurstOfZoomKeysRunsEveryPressOnce)
{
    // The main window is shown so that the view can take the focus and receive the posted keys.
    Form->Show();
    TChildForm* child = Open(WriteImage("tiny.png", 3, 2));
    ASSERT_NE(child, nullptr);
    TImgView32* view = child->ImgView;
    SetFocus(view->Handle());
    DrainMessages();
    int runs = 0;
    for (TAction* action : {Form->ZoomIn, Form->ZoomOut}) {
        auto original = action->OnExecute;
        // Each action's handler is wrapped to count its runs before it calls the original. The
        // count then shows how many presses actually ran a zoom.
        action->OnExecute = [&runs, original](TObject* s) {
            ++runs;
            original(s);
        };
    }
    auto burst = [&](std::initializer_list<std::pair<WPARAM, int>> keys) {
        runs = 0;
        for (auto [key, presses] : keys)
            for (int i = 0; i < presses; ++i) {
                // Posting queues every down/up pair before ProcessMessages runs any of them, which
                // produces the burst under test.
                PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
                PostMessageA(GetFocus(), WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
            }
        Application->ProcessMessages();
    };

    burst({{VK_ADD, 20}});
    EXPECT_EQ(runs, 20);
    // From scale 1, twenty zoom-ins give 21, so at these zooms each step changes the scale by one,
    // and twenty zoom-outs return to 1.
    EXPECT_EQ(view->Scale(), 21.0f);
    EXPECT_EQ(Status(), "3 x 2 pixels - 2100% zoom");
    burst({{VK_SUBTRACT, 20}});
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(view->Scale(), 1.0f);
    EXPECT_EQ(Status(), "3 x 2 pixels - 100% zoom");
    burst({{VK_ADD, 9}, {VK_SUBTRACT, 4}, {VK_ADD, 2}});
    // 9 + 4 + 2 = 15 presses, and 1 + 9 - 4 + 2 = 8. The 2-pixel-high image at 8x is 16 pixels
    // high, which the height check uses.
    EXPECT_EQ(runs, 15);
    EXPECT_EQ(view->Scale(), 8.0f);
    EXPECT_EQ(OuterSize(child).Y, 16 + Form->FrameExtras().EH);  // the width stops at the system's minimum
}

TEST_F(ChildWindowTest, ZoomWithoutAnImageOnlySetsTheStatus)
{
    // The status is set to x first, so the check sees that the zoom command wrote No Image Loaded.
    Form->StatusBar->SetPanelText(0, "x");
    Form->ClickZoomIn(nullptr);
    EXPECT_EQ(Status(), "No Image Loaded.");
    Form->StatusBar->SetPanelText(0, "x");
    Form->ZoomOutMenuClick(nullptr);
    EXPECT_EQ(Status(), "No Image Loaded.");
}

TEST_F(ChildWindowTest, WheelOverTheViewZooms)
{
    TChildForm* child = Open(WriteImage("w.png", 50, 50));
    // One wheel notch up (WHEEL_DELTA) zooms from 1 to 2; one notch down goes back.
    SendMessageA(child->ImgView->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(child->ImgView->Scale(), 2.0f);
    SendMessageA(child->ImgView->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(child->ImgView->Scale(), 1.0f);
}

TEST_F(ChildWindowTest, PanningWithMouseAndKeys)
{
    TChildForm* child = Open(WriteImage("pan.png", 900, 700));
    TImgView32* view = child->ImgView;
    // At scale 1, a 900 x 700 image in a 300 x 250 window can scroll. The -10000 scroll brings the
    // offsets to 0 at the top-left.
    view->SetScale(1.0f);
    child->SetWindowState(wsNormal);
    child->SetBounds(0, 0, 300, 250);
    view->Scroll(-10000, -10000);
    HWND wnd = view->Handle();

    SendMessageA(wnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    // The size-all cursor shows while the right button is held; after a move with it, the cursor
    // is the program's cursor 1.
    EXPECT_EQ(view->Cursor(), crSizeAll);
    SendMessageA(wnd, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(80, 90));
    EXPECT_EQ(view->OffsetHorz(), 0) << "dragging with the right button does not pan";
    EXPECT_EQ(view->Cursor(), 1);
    SendMessageA(wnd, WM_RBUTTONUP, 0, MAKELPARAM(80, 90));

    SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageA(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 60));  // the image follows the pointer
    // The move from (100, 100) to (70, 60) drags 30 left and 40 up, and the offsets grow by
    // exactly that.
    EXPECT_EQ(view->OffsetHorz(), 30);
    EXPECT_EQ(view->OffsetVert(), 40);
    SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(70, 60));
    EXPECT_EQ(view->Cursor(), 1) << "the hand again after a drag";

    SendMessageA(wnd, WM_KEYDOWN, VK_RIGHT, 0);
    // The arrow keys pan in steps of 25: Right moves from 30 to 55, and Down moves from 40 to 65.
    EXPECT_EQ(view->OffsetHorz(), 55);
    SendMessageA(wnd, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(view->OffsetVert(), 65);
    {
        // Control is held only inside this block. With it, Right moves 250, from 55 to 305.
        TKeysDown ctrl({VK_CONTROL});
        SendMessageA(wnd, WM_KEYDOWN, VK_RIGHT, 0);
    }
    EXPECT_EQ(view->OffsetHorz(), 305);
}

}  // namespace

namespace {

TEST_F(ChildWindowTest, UndoBackToTheOpenedImageClosesWithoutAQuestion)
{
    // Undoing back to the opened state leaves nothing to save, so closing asks nothing and the
    // window goes.
    TChildForm* child = Open(WriteImage("u.png", 20, 20));
    Change(child, 0xFF102030);
    Form->ClickUndo(nullptr);
    TScript script({});
    child->Close();
    DrainMessages();
    EXPECT_EQ(Form->MDIChildCount(), 0);
    EXPECT_TRUE(script.Seen().empty());
}

TEST_F(ChildWindowTest, ClosingTheActiveWindowHandsTheMenusToTheNext)
{
    TChildForm* a = Open(WriteImage("a.png", 20, 20));
    Change(a, 0xFF102030);
    TChildForm* b = Open(WriteImage("b.png", 20, 20));
    // b is unchanged, so Undo is off while b is active. Closing b activates a, whose change turns
    // Undo back on and whose size shows in the status.
    EXPECT_FALSE(Form->miUndo->Enabled());
    b->Close();
    DrainMessages();
    EXPECT_EQ(Form->ActiveChildForm(), a);
    EXPECT_TRUE(Form->miUndo->Enabled());
    EXPECT_EQ(Status(), "20 x 20 pixels - 100% zoom");
}

TEST_F(ChildWindowTest, FittingKeepsTheWindowWhereTheUserMovedIt)
{
    TChildForm* child = Open(WriteImage("m.png", 100, 80));
    // The window is moved to (37, 21). The zoom-in refits its size, from 100 pixels wide to 200 at
    // 2x, but must keep that position.
    MoveWindow(child->Handle(), 37, 21, 200, 200, TRUE);
    Form->ClickZoomIn(nullptr);
    RECT r{};
    GetWindowRect(child->Handle(), &r);
    // The window rectangle is mapped into the MDI client's coordinates so that it can be compared
    // with the MoveWindow position.
    MapWindowPoints(nullptr, GetParent(child->Handle()), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 37);
    EXPECT_EQ(r.top, 21);
    EXPECT_EQ(r.right - r.left, 200 + Form->FrameExtras().EW);
}

TEST_F(ChildWindowTest, HiddenStatusBarStillCountsInTheBarHeight)
{
    Form->CollapseToolbarExecute(nullptr);  // ribbon down to its tab row, status bar hidden
    // Only the middle term of the sum shrinks, from 122 to 24; the other terms stay the same as in
    // the first test.
    EXPECT_EQ(Form->FrameExtras().BH, GetSystemMetrics(SM_CYMENU) + 24 + 19);
    Form->CollapseToolbarExecute(nullptr);
}

}  // namespace
