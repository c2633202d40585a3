// Copy and paste through the real clipboard: the standard bitmap, the alpha block beside it, and
// pasting as a new image window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AllocationFailure.h"
#include "ImageFixtures.h"
#include "MainWindowFixture.h"
#include "BoxWatcher.h"
#include "QV_ClipboardBitmap32.h"

namespace {

constexpr const char* NoImageText = "There is no image on the clipboard, or it is in an incompatible format.";

// The clipboard holds only this text.
void PutText(const char* Text)
{
    // An ASSERT in a void helper only returns from the helper. The clipboard is opened without an
    // owner window.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const size_t size = strlen(Text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), Text, size);
    GlobalUnlock(block);
    // Once SetClipboardData succeeds, the system owns the block, so it is neither unlocked again
    // nor freed here.
    EXPECT_NE(SetClipboardData(CF_TEXT, block), nullptr);
    CloseClipboard();
}

void EmptyTheClipboard()
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// The bytes of the alpha block now on the clipboard (empty when there is none).
std::vector<uint8_t> AlphaBlock()
{
    std::vector<uint8_t> bytes;
    if (!OpenClipboard(nullptr))
        return bytes;
    if (HANDLE data = GetClipboardData(AlphaClipboardFormat())) {
        const auto* p = static_cast<const uint8_t*>(GlobalLock(data));
        const SIZE_T size = GlobalSize(data);
        if (p)
            bytes.assign(p, p + size);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

using ClipboardTest = EditorTest;

struct TAlphaCase {
    const char* Name;
    int Width, Height;
    std::vector<uint8_t> Alphas;  // row by row
};
class AlphaBlockTest : public ::testing::TestWithParam<TAlphaCase> {};

TEST_P(AlphaBlockTest, HoldsThePixelCountAndEveryAlphaInPixelOrder)
{
    const TAlphaCase& c = GetParam();
    TBitmap32 image(c.Width, c.Height);
    for (int i = 0; i < c.Width * c.Height; ++i)
        image.SetPixel(i % c.Width, i / c.Width, uint32_t(c.Alphas[size_t(i)]) << 24 | 0x123456u);

    CopyBitmap32ToClipboard(image);

    // The block starts with the pixel count as four little-endian bytes, followed by one alpha per
    // pixel. The count fits in the first byte only because every case has fewer than 256 pixels.
    // For example, 3 x 2 expects {6, 0, 0, 0, 1, 2, 3, 4, 5, 6}.
    std::vector<uint8_t> expected = {uint8_t(c.Width * c.Height), 0, 0, 0};
    expected.insert(expected.end(), c.Alphas.begin(), c.Alphas.end());
    std::vector<uint8_t> block = AlphaBlock();
    ASSERT_GE(block.size(), expected.size());
    block.resize(expected.size());  // the system may round the block up
    EXPECT_EQ(block, expected);
    // The standard bitmap stays beside the alpha block; an empty image has none.
    EXPECT_EQ(ClipboardHasBitmap(), c.Width * c.Height > 0);
}

INSTANTIATE_TEST_SUITE_P(Images, AlphaBlockTest,
                         ::testing::Values(TAlphaCase{"TwoByOne", 2, 1, {0x80, 0xFF}},
                                           TAlphaCase{"ThreeByTwo", 3, 2, {1, 2, 3, 4, 5, 6}},
                                           TAlphaCase{"Empty", 0, 0, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AlphaClipboardFormatTest, IsRegisteredOnceUnderItsName)
{
    const uint16_t first = AlphaClipboardFormat();
    EXPECT_NE(first, 0);
    EXPECT_EQ(AlphaClipboardFormat(), first);
    // Registering the same name again returns the existing identifier. This proves the format was
    // registered under exactly this name.
    EXPECT_EQ(RegisterClipboardFormatA("G32 Bitmap32 Alpha Channel"), first);
}

TEST_F(ClipboardTest, CopyThenPasteMakesAnUntitledWindowWithTheSamePixels)
{
    const TBitmap32 image = DistinctPixelsImage(7, 5);
    OpenImage(image);
    Form->EditCopy->Execute();
    // The first status panel starts with the image size.
    EXPECT_EQ(Form->StatusBar->PanelText(0).substr(0, 5), "7 x 5");

    ASSERT_TRUE(Form->EditPaste->Execute());

    TChildForm* pasted = Form->ActiveChildForm();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(Form->MDIChildCount(), 2);
    EXPECT_EQ(pasted->Caption(), "Untitled Image");
    EXPECT_FLOAT_EQ(pasted->ImgView->Scale(), 1.0f);
    EXPECT_TRUE(SamePixels(pasted->ImgView->Bitmap(), image)) << "colour and alpha survive the round trip";
    // The pasted image enters the history as the base, so there is nothing to undo or redo.
    EXPECT_EQ(pasted->History().Pos(), 0);
    EXPECT_EQ(pasted->History().Top(), 0);
    EXPECT_TRUE(SamePixels(pasted->History().State(0), image)) << "the pasted image is the base state";
}

TEST_F(ClipboardTest, TheMenuItemsCopyAndPasteToo)
{
    OpenImage(DistinctPixelsImage(3, 3));
    EmptyTheClipboard();
    // The clipboard is emptied first, so a bitmap found afterwards can only come from this click.
    Form->miCopy->Click();
    EXPECT_TRUE(ClipboardHasBitmap());
    Form->miPasteAsNewImage1->Click();
    Form->miNewFromClipboard->Click();
    // The opened image plus one window from each of the two paste items gives three.
    EXPECT_EQ(Form->MDIChildCount(), 3);
}

TEST_F(ClipboardTest, ALargePastedImageOpensAtFullSizeInAWindowOfTheAvailableRoom)
{
    // Larger than the screen, so larger than any room the main window can offer.
    const int width = GetSystemMetrics(SM_CXSCREEN) + 200;
    const int height = GetSystemMetrics(SM_CYSCREEN) + 100;
    const TBitmap32 image = DistinctPixelsImage(width, height);
    CopyBitmap32ToClipboard(image);

    Form->EditPaste->Execute();

    TChildForm* pasted = Form->ActiveChildForm();
    ASSERT_NE(pasted, nullptr);
    EXPECT_FLOAT_EQ(pasted->ImgView->Scale(), 1.0f) << "the image is not reduced";
    const TFrameExtras extras = Form->FrameExtras();
    // The expected size comes from the same FittedWindowSize checked on its own elsewhere, fed
    // with this main window's real extras.
    const TPoint fitted = FittedWindowSize(width, height, 1.0f, extras);
    EXPECT_EQ(pasted->Width(), fitted.X);
    EXPECT_EQ(pasted->Height(), fitted.Y);
    EXPECT_LT(pasted->Width(), width);
    EXPECT_LT(pasted->Height(), height);
    EXPECT_TRUE(SamePixels(pasted->ImgView->Bitmap(), image));
}

// The window takes the converted pixels over: besides the bitmap read from the clipboard, only the
// image and its undo base are blocks of the image's size.
TEST_F(ClipboardTest, APastedImageIsNotCopiedIntoItsWindow)
{
    const TBitmap32 image = DistinctPixelsImage(2000, 1500);
    CopyBitmap32ToClipboard(image);
    bool fired = false;
    {
        TBoxWatcher watcher;  // a failure would say so
        {
            // Per the test's own message, a fourth allocation of the image's byte size is what
            // this scope is set to detect. The clipboard bitmap, the image and its undo base are
            // the three expected.
            const alloc_failure::Scope fail(4, size_t{2000} * 1500 * sizeof(TColor32));
            Form->EditPaste->Execute();
            fired = alloc_failure::fired();
        }
        // Pending messages are handled before the box check, so a box raised during the paste is
        // seen.
        DrainMessages();
        EXPECT_TRUE(watcher.Boxes().empty());
    }
    EXPECT_FALSE(fired) << "a fourth block of the image's size";
    TChildForm* pasted = Form->ActiveChildForm();
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(SamePixels(pasted->ImgView->Bitmap(), image));
}

// A 24-bit device-independent bitmap as another program puts it on the clipboard.
TEST_F(ClipboardTest, AnotherProgramsTwentyFourBitBitmapPastesOpaque)
{
    constexpr int W = 3, H = 2;
    const uint8_t rgb[H][W][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};
    // DIB rows are padded to a multiple of 4 bytes, so 3 pixels of 3 bytes (9) take 12.
    const int stride = (W * 3 + 3) & ~3;
    const size_t size = sizeof(BITMAPINFOHEADER) + size_t(stride) * H;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = W;
    header->biHeight = H;  // bottom-up
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    auto* bits = reinterpret_cast<uint8_t*>(header + 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // With a positive height, the first stored row is the bottom one, so image row y goes
            // to stored row H - 1 - y.
            uint8_t* p = bits + (H - 1 - y) * stride + x * 3;
            // DIB pixels are stored as blue, green, red.
            p[0] = rgb[y][x][2];
            p[1] = rgb[y][x][1];
            p[2] = rgb[y][x][0];
        }
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_DIB, block), nullptr);
    CloseClipboard();
    ASSERT_TRUE(ClipboardHasBitmap()) << "the system offers the standard bitmap for a DIB";

    Form->ClickToolButtonPaste(nullptr);

    TChildForm* pasted = Form->ActiveChildForm();
    ASSERT_NE(pasted, nullptr);
    const TBitmap32& image = pasted->ImgView->Bitmap();
    ASSERT_EQ(image.Width(), W);
    ASSERT_EQ(image.Height(), H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The expected pixel has alpha FF above red, green and blue, because a 24-bit source
            // has no alpha to carry.
            const uint32_t expected = 0xFF000000u | uint32_t(rgb[y][x][0]) << 16 | uint32_t(rgb[y][x][1]) << 8 |
                                      rgb[y][x][2];
            EXPECT_EQ(image.Pixel(x, y), expected) << x << "," << y;
        }
}

struct TNoBitmapCase {
    const char* Name;
    bool Text;
};
class PasteWithoutBitmapTest : public EditorTest, public ::testing::WithParamInterface<TNoBitmapCase> {};

TEST_P(PasteWithoutBitmapTest, SaysSorryAndMakesNoWindow)
{
    // Each case must give the same refusal: an empty clipboard, or one holding only text.
    if (GetParam().Text)
        PutText("just words");
    else
        EmptyTheClipboard();
    TBoxWatcher boxes;

    Form->EditPaste->Execute();

    const auto seen = boxes.Boxes();
    ASSERT_TRUE(OneBox(seen, "Sorry", NoImageText));
    EXPECT_EQ(Form->MDIChildCount(), 0);
    // No window was made, so the status panel keeps its no-image text.
    EXPECT_EQ(Form->StatusBar->PanelText(0), "No Image Loaded.");
}

INSTANTIATE_TEST_SUITE_P(Clipboards, PasteWithoutBitmapTest,
                         ::testing::Values(TNoBitmapCase{"Empty", false}, TNoBitmapCase{"TextOnly", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ClipboardTest, CopyWithoutAnImageLeavesTheClipboardAlone)
{
    // Text is put on the clipboard first, so the test can show that a copy with no image open
    // leaves it untouched.
    PutText("kept");
    TBoxWatcher boxes;
    Form->EditCopy->Execute();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(ClipboardHasBitmap());
}

// Another program holds the clipboard open: the copy fails with the system's reason.
TEST_F(ClipboardTest, ACopyWhileAnotherHolderHasTheClipboardOpenRaises)
{
    OpenImage(DistinctPixelsImage(2, 2));
    std::atomic<int> stage{0};
    // The helper thread reports a stage: 1 once it holds the clipboard open, -1 if it could not
    // open it. It closes the clipboard only when the main thread sets stage 2.
    std::thread holder([&] {
        if (OpenClipboard(nullptr)) {
            stage = 1;
            while (stage != 2)
                Sleep(5);
            CloseClipboard();
        } else {
            stage = -1;
        }
    });
    while (stage == 0)
        Sleep(5);
    // The copy must run while the other thread still holds the clipboard. Otherwise the failure
    // under test would not happen.
    ASSERT_EQ(stage, 1);
    try {
        Form->ClickToolButtonCopy(nullptr);
        ADD_FAILURE() << "the copy went on";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("Cannot open clipboard"), std::string::npos) << e.Message();
    }
    // The holder is released only after the copy has been tried. The clipboard then closes before
    // the join, whether or not the expected exception came.
    stage = 2;
    holder.join();
}

}  // namespace
