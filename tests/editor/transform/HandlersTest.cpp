// The resize, rotate and flip commands of a real main window on an opened image: the image
// changes, one undo state is pushed, the window is refitted and the status bar refreshed; without
// an image each command says so. Dialogs are driven from inside their own loops.
#include "ChildUnit.h"
#include "MainUnit.h"
#include "MainWindowFixture.h"
#include "VclTestSupport.h"

#include "AllocationFailure.h"
#include "BoxWatcher.h"
#include "ModalScript.h"
#include "TestImages.h"
#include "TVResize.h"
#include "TVRotate.h"

#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Transforms.h"
#include "imageen/ImageEnIO.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Fixture for the transform commands. It builds on MainWindowTest's main form and saves each image
// it opens into its own temporary folder.
class TransformCommandTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Gives the main window fixed bounds before any child opens, so fitted and maximised child
        // sizes never depend on the form's default bounds.
        Form->SetBounds(0, 0, 1024, 768);
    }

    // Opens a new window on a W x H image of distinct pixels and returns it.
    TChildForm* Open(int W, int H)
    {
        // The image goes through a PNG file and LoadImageFile, so the command sees an image opened
        // the way a user opens one. Each pixel differs, so a wrong turn or mirror shows up in
        // SamePixels.
        TBitmap32 image = GradientImage(W, H);
        TImageEnIO io;
        io.SetAttachedBitmap(&image);
        // The counter gives each file a fresh name (image1.png, image2.png, ...). A test that
        // opens many windows, such as the allocation loop below, therefore never saves over a file
        // that is still loaded.
        const std::string path = Folder / ("image" + std::to_string(++FCount) + ".png");
        io.SaveToFile(path);
        Form->LoadImageFile(path);
        TChildForm* child = Form->ActiveChildForm();
        // EXPECT rather than ASSERT because ASSERT cannot return a value. A null child is handed
        // back, and the caller's first use of it fails.
        EXPECT_NE(child, nullptr);
        return child;
    }
    static TBitmap32& Image(TChildForm* Child) { return Child->ImgView->Bitmap(); }
    static TPoint OuterSize(TChildForm* Child)
    {
        RECT r{};
        // The window rectangle includes the frame. FittedWindowSize is given the form's frame
        // extras, so the two sizes compare directly.
        GetWindowRect(Child->Handle(), &r);
        return {r.right - r.left, r.bottom - r.top};
    }
    // The outer size that fitting gives for the window's image now.
    TPoint FittedSize(TChildForm* Child)
    {
        // Computed from the image's current sides, so after a turn it follows the swap: 240 x 160
        // fits as 160 x 240.
        return FittedWindowSize(Image(Child).Width(), Image(Child).Height(), Child->ImgView->Scale(),
                                Form->FrameExtras());
    }
    // Panel 0 is where the tests expect "W x H pixels - Z% zoom" or "No Image Loaded.".
    std::string Status() { return Form->StatusBar->PanelText(0); }

    TTempFolder Folder;
    int FCount = 0;
};

// One way to reach a transform, paired with a reference function that computes the expected image
// from the one before.
struct TCommand {
    const char* Name;
    std::function<void(TMainForm&)> Run;                       // the user's way to the command
    std::function<void(const TBitmap32&, TBitmap32&)> Expect;  // what it does to the image
};

// Lets gtest print a parameter by its Name in failure messages.
void PrintTo(const TCommand& c, std::ostream* os)
{
    *os << c.Name;
}

std::vector<TCommand> Commands()
{
    // turn passes a two-bitmap rotate through unchanged. mirror turns an in-place flip into the
    // same source and destination shape by copying first. This gives every row of the table one
    // Expect signature.
    auto turn = [](void (*f)(const TBitmap32&, TBitmap32&)) { return f; };
    auto mirror = [](void (*f)(TBitmap32&)) {
        return [f](const TBitmap32& s, TBitmap32& d) {
            d = s;
            f(d);
        };
    };
    // Each rotation is reached twice, by its action and by its menu item, so both routes are
    // checked to behave alike. The flips are reached only through their menu items.
    return {
        {"RightAction", [](TMainForm& f) { f.RotateRight90->Execute(); }, turn(Rotate90)},
        {"RightItem", [](TMainForm& f) { f.RotateRight90MenuItem->Click(); }, turn(Rotate90)},
        {"LeftAction", [](TMainForm& f) { f.RotateLeft90->Execute(); }, turn(Rotate270)},
        {"LeftItem", [](TMainForm& f) { f.RotateLeft90MenuItem->Click(); }, turn(Rotate270)},
        {"HalfAction", [](TMainForm& f) { f.Rotate180->Execute(); }, turn(Rotate180)},
        {"HalfItem", [](TMainForm& f) { f.Rotate180MenuItem->Click(); }, turn(Rotate180)},
        {"UpsideDownItem", [](TMainForm& f) { f.FlipImageUpsideDown->Click(); }, mirror(FlipVert)},
        {"LeftRightItem", [](TMainForm& f) { f.FlipImageLeftRight->Click(); }, mirror(FlipHorz)},
    };
}

// Runs every row of Commands() through both tests below.
class CommandTest : public TransformCommandTest, public testing::WithParamInterface<TCommand> {};

// Large enough that the turned window stays above the smallest width a window may have.
TEST_P(CommandTest, ChangesTheImagePushesRefitsAndRefreshes)
{
    // 240 x 160 turned is 160 x 240. The note above the test explains why the sides are this
    // large.
    TChildForm* child = Open(240, 160);
    // A copy taken before the command, because Image returns a reference to the bitmap that the
    // command changes.
    const TBitmap32 before = Image(child);
    GetParam().Run(*Form);
    TBitmap32 expected;
    GetParam().Expect(before, expected);
    EXPECT_TRUE(SamePixels(Image(child), expected));
    // Pos 1: one command pushed exactly one undo state.
    EXPECT_EQ(child->History().Pos(), 1);
    EXPECT_EQ(OuterSize(child), FittedSize(child));
    // For a right turn of 240 x 160, this expects "160 x 240 pixels - 100% zoom".
    EXPECT_EQ(Status(),
              std::to_string(expected.Width()) + " x " + std::to_string(expected.Height()) + " pixels - 100% zoom");
    EXPECT_TRUE(Form->miUndo->Enabled());
    // Undo must bring back both the pixels and the fitted size of the original image.
    Form->ClickUndo(nullptr);
    EXPECT_TRUE(SamePixels(Image(child), before));
    EXPECT_EQ(OuterSize(child), FittedSize(child));
}

TEST_P(CommandTest, WithoutAnImageSaysSoOnce)
{
    // The watcher is created before the command, so it records any box the command shows.
    TBoxWatcher watcher;
    GetParam().Run(*Form);
    // Runs queued messages, so a box that comes through the message queue is recorded before Boxes
    // is read.
    DrainMessages();
    const auto boxes = watcher.Boxes();
    ASSERT_TRUE(OneBox(boxes, "Sorry", "You must have an image open first."));
    EXPECT_EQ(Status(), "No Image Loaded.");
}

// The name generator appends each row's Name to the test name, e.g. .../RightItem.
INSTANTIATE_TEST_SUITE_P(All, CommandTest, testing::ValuesIn(Commands()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TransformCommandTest, TurnsAddUpToTheImage)
{
    // Odd, unequal sides (31 x 17) make a wrong direction or a lost row show in the pixels. Four
    // right turns lead back to 31 x 17.
    TChildForm* child = Open(31, 17);
    const TBitmap32 before = Image(child);
    for (int i = 0; i < 4; ++i)
        Form->ClickRotateRight90(nullptr);
    EXPECT_TRUE(SamePixels(Image(child), before));
    // Each turn pushes its own state even when the net result equals the start: four turns, four
    // states.
    EXPECT_EQ(child->History().Pos(), 4);
    Form->ClickRotateRight90(nullptr);
    // A right turn and a left turn cancel out in pixels, yet history grows to 6.
    Form->ClickRotateLeft90(nullptr);
    EXPECT_TRUE(SamePixels(Image(child), before));
    EXPECT_EQ(child->History().Pos(), 6);
}

TEST_F(TransformCommandTest, OnePixelImageStaysButEachCommandPushes)
{
    // A 1 x 1 image is left as it was by every rotate and flip. Each of the eight commands still
    // pushes, so Pos ends at 8.
    TChildForm* child = Open(1, 1);
    const TBitmap32 before = Image(child);
    int pos = 0;
    for (const TCommand& c : Commands()) {
        c.Run(*Form);
        EXPECT_TRUE(SamePixels(Image(child), before)) << c.Name;
        EXPECT_EQ(child->History().Pos(), ++pos) << c.Name;
    }
}

TEST_F(TransformCommandTest, MaximisedWindowKeepsItsSize)
{
    TChildForm* child = Open(300, 100);
    // DrainMessages lets the maximise take effect before the size is read. The rotate below must
    // then leave that size as it is rather than refit.
    child->SetWindowState(wsMaximized);
    DrainMessages();
    const TPoint size = OuterSize(child);
    Form->ClickRotateRight90(nullptr);
    // 300 x 100 turned right is 100 wide, which shows the rotate ran while the outer size stayed.
    EXPECT_EQ(Image(child).Width(), 100);
    EXPECT_EQ(OuterSize(child), size);
}

TEST_F(TransformCommandTest, RotationDrawsWithTheResamplerOfANewImage)
{
    TChildForm* child = Open(40, 20);
    // The ASSERT that follows checks this premise, so the later checks prove a change of
    // resampler.
    Form->ClickZoomOut(nullptr);  // draft resampler at 50 %
    ASSERT_STREQ(Image(child).Resampler()->ClassName(), "TDraftResampler");
    Form->ClickRotate180(nullptr);
    EXPECT_STREQ(Image(child).Resampler()->ClassName(), "TNearestResampler");
    Form->ClickFlipLeftRight(nullptr);  // a mirror keeps the drawing properties
    EXPECT_STREQ(Image(child).Resampler()->ClassName(), "TNearestResampler");
}

// When the flip's undo state cannot be stored and memory stays short, the mirror is undone without
// allocating: the window keeps its image and history, and the program goes on. Each allocation in
// turn starts the shortage, until the flip needs none that fails.
TEST_F(TransformCommandTest, FlipWhoseSnapshotFailsWithMemoryShortLeavesTheImage)
{
    // Only the two flip rows are exercised, picked by Name.
    for (const TCommand& c : Commands()) {
        if (c.Name != std::string("UpsideDownItem") && c.Name != std::string("LeftRightItem"))
            continue;
        // fired starts true so the inner loop runs at least once. It stops at the first n whose
        // shortage never fired, meaning the flip needed fewer than n allocations, or after 499
        // tries.
        bool fired = true;
        for (int n = 1; fired && n < 500; ++n) {
            const std::string where = std::string(c.Name) + ", allocation " + std::to_string(n);
            // A fresh window each pass, deleted at its end, so every n starts with an empty
            // history.
            TChildForm* child = Open(33, 7);
            const TBitmap32 before = Image(child);
            TBitmap32 flipped;
            c.Expect(before, flipped);
            {
                TBoxWatcher watcher;
                try {
                    // The scope ends at the try block's close, before DrainMessages, so the queued
                    // work after the command can allocate again.
                    alloc_failure::Scope fail(n, alloc_failure::Mode::FromThenOn);
                    c.Run(*Form);
                } catch (...) {
                    // the box that says so may not be shown for want of memory either
                }
                // Read once the scope has ended. It tells whether allocation n was reached at all
                // during the flip.
                fired = alloc_failure::fired();
                DrainMessages();
            }
            // done means the flip completed and pushed its state. Otherwise it must have been
            // fully rolled back.
            const bool done = child->History().Pos() == 1;
            EXPECT_TRUE(SamePixels(Image(child), done ? flipped : before)) << where;
            // Either way, the shown image must match the history's current state, and Top must
            // count 1 or 0 states.
            EXPECT_TRUE(SamePixels(Image(child), child->History().Current())) << where;
            EXPECT_EQ(child->History().Top(), done ? 1 : 0) << where;
            // An unfinished flip is acceptable only when the shortage actually fired.
            EXPECT_TRUE(done || fired) << where;
            delete child;
        }
        // Fails if all 499 tries fired, that is, the flip never completed within them.
        EXPECT_FALSE(fired) << c.Name << ": the flip ran to its end";
    }
}

// ---- resize -------------------------------------------------------------------------------------

// The Resize Image dialog that the command opens (the active modal window).
TTVResize* ShownResizeDialog()
{
    // Looked up through the active window, so it only works inside a TModalScript step while the
    // dialog's loop runs. The cast yields null if another window is active.
    return dynamic_cast<TTVResize*>(TControl::FromHandle(GetActiveWindow()));
}

TEST_F(TransformCommandTest, ResizeScalesWithLanczosPushesAndRefits)
{
    TChildForm* child = Open(240, 160);
    const TBitmap32 before = Image(child);
    // With proportions kept, width 150 gives height 160 * 150 / 240 = 100, then OK.
    TModalScript script({[] { TypeInto(ShownResizeDialog()->ResizeWidthEdit, "150"); },
                         [] { ClickOn(ShownResizeDialog()->OKButton); }});
    Form->AdvGlowButton9->Click();  // the ribbon's Resize button
    // Finished shows that both steps ran before the dialog closed.
    EXPECT_TRUE(script.Finished());

    // Reference image: the whole 240 x 160 source resampled into 150 x 100 with a Lanczos kernel.
    TBitmap32 expected(150, 100);
    TKernelResampler(std::make_unique<TLanczosKernel>())
        .Resample(expected, expected.BoundsRect(), expected.BoundsRect(), before, before.BoundsRect());
    EXPECT_TRUE(SamePixels(Image(child), expected));
    EXPECT_EQ(child->History().Pos(), 1);
    // The resized bitmap draws with the nearest resampler, as after a rotate.
    EXPECT_STREQ(Image(child).Resampler()->ClassName(), "TNearestResampler");
    EXPECT_EQ(OuterSize(child), FittedSize(child));
    EXPECT_EQ(Status(), "150 x 100 pixels - 100% zoom");

    Form->ClickUndo(nullptr);
    EXPECT_TRUE(SamePixels(Image(child), before));
    EXPECT_EQ(OuterSize(child), FittedSize(child));
}

TEST_F(TransformCommandTest, ResizeWithoutAChangeOrCancelledLeavesTheImage)
{
    TChildForm* child = Open(120, 80);
    const TBitmap32 before = Image(child);
    // Three ways out with no change: OK on the opening size, Cancel after typing 500, and closing
    // the window with WM_CLOSE.
    const std::vector<std::vector<TModalScript::TStep>> ways = {
        {[] { ClickOn(ShownResizeDialog()->OKButton); }},
        {[] { TypeInto(ShownResizeDialog()->ResizeWidthEdit, "500"); },
         [] { ClickOn(ShownResizeDialog()->CancelButton); }},
        {[] { PostMessageA(GetActiveWindow(), WM_CLOSE, 0, 0); }},
    };
    for (const auto& steps : ways) {
        // The status is made stale first, so the check below proves that every way out rewrites it
        // even when nothing changes.
        Form->StatusBar->SetPanelText(0, "stale");
        TModalScript script(steps);
        Form->miResize->Click();  // the main menu's item takes the same path
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(SamePixels(Image(child), before));
        EXPECT_EQ(child->History().Pos(), 0);
        EXPECT_EQ(Status(), "120 x 80 pixels - 100% zoom");
    }
}

TEST_F(TransformCommandTest, ResizeWithoutAnImageSaysSo)
{
    TBoxWatcher watcher;
    // No script runs here, so both dialog commands must show their box and return without opening
    // a dialog.
    Form->ClickResizeImage(nullptr);
    Form->ClickRotateImage(nullptr);
    DrainMessages();
    const auto boxes = watcher.Boxes();
    ASSERT_TRUE(SameBoxes(boxes, 2, "Sorry", "You must have an image open first."));
    EXPECT_EQ(Status(), "No Image Loaded.");
}

TEST(ResizeMemoryTest, RefusesSizesThatCannotBeHeld)
{
    // Per the first row's note, three W * H * 4-byte bitmaps must fit: 100 * 100 * 4 = 40000,
    // times 3 is 120000, and one byte less fails.
    struct {
        int W, H;
        uint64_t Available;
        bool Fits;
    } cases[] = {
        {100, 100, 120000, true},  // 3 x 40000 bytes
        {100, 100, 119999, false},
        {32000, 32000, 2147483648ull, false},  // 4 GB images in a 32-bit address space
        {32000, 32000, UINT64_MAX, sizeof(void*) == 8},
        {0, 10, UINT64_MAX, false},
    };
    // 32000 * 32000 * 4 = 4096000000 bytes, which fits only in a 64-bit build. A zero side never
    // fits.
    for (const auto& c : cases)
        EXPECT_EQ(TMainForm::ResizeFitsInMemory(c.W, c.H, c.Available), c.Fits) << c.W << "x" << c.H;
}

// ---- rotate dialog ------------------------------------------------------------------------------

TTVRotate* ShownRotateDialog()
{
    // Same active-window lookup as for the resize dialog, valid only inside a script step.
    return dynamic_cast<TTVRotate*>(TControl::FromHandle(GetActiveWindow()));
}

TEST_F(TransformCommandTest, RotateDialogTurnsByTheChosenAngle)
{
    TChildForm* child = Open(50, 30);
    const TBitmap32 before = Image(child);
    {
        // Left 90 then OK: the expected image is Rotate270 of the 50 x 30 original, so 30 x 50.
        TModalScript script(
            {[] { ClickOn(ShownRotateDialog()->RotateLeft90Button); }, [] { ClickOn(ShownRotateDialog()->OKButton); }});
        Form->ClickRotateImage(nullptr);
        EXPECT_TRUE(script.Finished());
    }
    TBitmap32 expected;
    Rotate270(before, expected);
    EXPECT_TRUE(SamePixels(Image(child), expected));
    EXPECT_EQ(child->History().Pos(), 1);
    {
        // Cancelling a later dialog keeps the earlier rotation and pushes nothing.
        TModalScript script({[] { ClickOn(ShownRotateDialog()->CancelButton); }});
        Form->ClickRotateImage(nullptr);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_TRUE(SamePixels(Image(child), expected));
    EXPECT_EQ(child->History().Pos(), 1);
    EXPECT_EQ(Status(), "30 x 50 pixels - 100% zoom");
}

}  // namespace
