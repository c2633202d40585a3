// The progress window: its shape, its bar, and the caption that progress reports give it.
#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "PSFilterHost.h"
#include "ProgressUnit.h"
#include "win32/WinHandles.h"

namespace {

using ProgressFormTest = EditorTest;

TEST_F(ProgressFormTest, IsACaptionlessPopupCentredOnTheScreen)
{
    ASSERT_NE(ProgressForm, nullptr);
    EXPECT_FALSE(ProgressForm->Visible());
    const HWND wnd = ProgressForm->Handle();
    const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_TRUE(ProgressForm->KeyPreview);

    RECT client{};
    GetClientRect(wnd, &client);
    // The window's client rect is 254 x 38 while the form reports 246 x 30, which is a 4-pixel
    // border on each side.
    EXPECT_EQ(client.right, 246 + 2 * 4);
    EXPECT_EQ(client.bottom, 30 + 2 * 4);
    EXPECT_EQ(ProgressForm->ClientWidth(), 246);
    EXPECT_EQ(ProgressForm->ClientHeight(), 30);

    RECT outer{};
    GetWindowRect(wnd, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // Centred means the outer left and top are half the leftover screen space, rounded down by
    // integer division.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);

    EXPECT_EQ(ProgressForm->lblProgress->Width(), 246);
    EXPECT_EQ(ProgressForm->lblProgress->Height(), 13);
    EXPECT_EQ(ProgressForm->ProgressBar->Width(), 246);
    EXPECT_EQ(ProgressForm->ProgressBar->Height(), 12);
    // The bar starts 18 below the label's top and the label is 13 high, which leaves a 5-pixel
    // gap.
    EXPECT_EQ(ProgressForm->ProgressBar->Top() - ProgressForm->lblProgress->Top(), 18);
}

TEST_F(ProgressFormTest, PaintsItsBorderAndGapsInTheFormColour)
{
    const HWND wnd = ProgressForm->Handle();
    const win32::WindowDC screen(nullptr);
    const win32::MemoryDC mem(screen.get());
    // The bitmap is filled black, so any pixel the erase leaves untouched stays black and fails
    // the colour checks.
    const win32::Bitmap bmp(CreateCompatibleBitmap(screen.get(), 300, 60));
    const win32::SelectedObject selected(mem.get(), bmp.get());
    RECT all{0, 0, 300, 60};
    FillRect(mem.get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // A non-zero reply means the form erased the background itself.
    EXPECT_NE(SendMessageA(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem.get()), 0), 0);
    EXPECT_EQ(GetPixel(mem.get(), 1, 1), GetSysColor(COLOR_BTNFACE)) << "inside the border";
    // The point sits 15 below the border, which is below the label's height of 13 and above the
    // bar's offset of 18.
    EXPECT_EQ(GetPixel(mem.get(), 100, 4 + 15), GetSysColor(COLOR_BTNFACE)) << "between label and bar";
}

TEST_F(ProgressFormTest, SetProgressSetsTheBarAndTheWindowHoldsIt)
{
    ProgressForm->Show();
    ProgressForm->SetProgress(7, 40);
    const HWND bar = ProgressForm->ProgressBar->Handle();
    // PBM_GETRANGE with TRUE gives the low end and with FALSE the high end, so the range is 0..40
    // with position 7.
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 40);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 7);
    EXPECT_TRUE(IsWindowVisible(ProgressForm->Handle()));
}

TEST_F(ProgressFormTest, SetProgressKeepsAQuitMessageForTheLoop)
{
    ProgressForm->Show();
    PostQuitMessage(3);
    // The quit message posted before SetProgress, with its code 3, must still be in the queue
    // afterwards.
    ProgressForm->SetProgress(1, 2);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

// The caption is set when a progress report finds the window hidden.
struct TCaptionCase {
    const char* Name;
    const char* Expected;
};
class ProgressCaptionTest : public EditorTest, public ::testing::WithParamInterface<TCaptionCase> {};

TEST_P(ProgressCaptionTest, NamesTheFilterWithOneEllipsis)
{
    TPSPluginInfo info;
    info.Name = GetParam().Name;
    info.FileName = "Z:\\nonexistent\\none.8bf";
    info.EntryPoint = "PluginMain";
    (void)Form->PSFilterHost->LoadPlugin(&info);  // a file that does not load still names the record

    // Progress 0 of 1 finds the window hidden, so it shows the window and sets the caption from
    // the loaded record's name.
    Form->FilterHostProgress(Form->PSFilterHost, 0, 1);
    EXPECT_TRUE(ProgressForm->Visible());
    EXPECT_EQ(ProgressForm->lblProgress->Caption(), GetParam().Expected);

    // While the window shows, the caption stays as it is.
    info.Name = "Other";
    // Changing the info's name does not reach the caption while the window shows.
    Form->FilterHostProgress(Form->PSFilterHost, 1, 1);
    EXPECT_EQ(ProgressForm->lblProgress->Caption(), GetParam().Expected);
    Form->PSFilterHost->UnloadPlugin();
}

// Three dots are added unless the name already ends in three. Sharpen... stays as it is, Glow..
// becomes Glow....., and an empty name gives just the dots.
INSTANTIATE_TEST_SUITE_P(Names, ProgressCaptionTest,
                         ::testing::Values(TCaptionCase{"Blur", "Applying Filter Blur..."},
                                           TCaptionCase{"Sharpen...", "Applying Filter Sharpen..."},
                                           TCaptionCase{"Glow..", "Applying Filter Glow....."},
                                           TCaptionCase{"", "Applying Filter ..."}));

TEST_F(ProgressFormTest, AnAbortTestWithEscapeHidesTheWindow)
{
    ProgressForm->Show();
    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    bool abort = false;
    // Escape in the queue makes the abort test answer true and hide the window.
    Form->FilterHostTestAbort(Form->PSFilterHost, abort);
    EXPECT_TRUE(abort);
    EXPECT_FALSE(ProgressForm->Visible());

    ProgressForm->Show();
    // The first abort test drained the Escape, so the second answers false and leaves the shown
    // window up.
    Form->FilterHostTestAbort(Form->PSFilterHost, abort);
    EXPECT_FALSE(abort);
    EXPECT_TRUE(ProgressForm->Visible());
}

}  // namespace
