/*
 * Each test gets a shown main window with its progress window in SetUp, and TearDown deletes both
 * and then drains the queue. OpenImage adds image windows owned by that main window, so it needs
 * SetUp to have run first. PatternImage builds images whose pixels all differ, and SamePixels
 * compares two images pixel by pixel.
 */
#include "EditorFixture.h"

#include "ProgressUnit.h"

TBitmap32 PatternImage(int Width, int Height)
{
    TBitmap32 image(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Alpha stays in 0x10..0xFF, because the modulo gives 0..0xEF and the offset adds
            // 0x10. For example, x = 1 and y = 2 give 37 + 22 = 59, so alpha is 0x4B.
            const uint32_t a = 0x10u + static_cast<uint32_t>((x * 37 + y * 11) % 0xF0);
            // Each channel is masked to a byte, so large coordinates wrap instead of spilling into
            // the next channel. Blue goes negative past x = 200 and wraps, so x = 201 gives 0xFF.
            const uint32_t r = static_cast<uint32_t>(x * 16 + y) & 0xFFu;
            const uint32_t g = static_cast<uint32_t>(y * 8) & 0xFFu;
            const uint32_t b = static_cast<uint32_t>(200 - x) & 0xFFu;
            image.SetPixel(x, y, a << 24 | r << 16 | g << 8 | b);
        }
    return image;
}

bool SamePixels(const TBitmap32& A, const TBitmap32& B)
{
    // Images of different sizes count as different at once, so the loops below never read past the
    // smaller image.
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y))
                return false;
    return true;
}

void EditorTest::SetUp()
{
    // The arguments are cleared before the main window is made, so it starts with no command-line
    // arguments.
    Application->Arguments.clear();
    Application->SetTitle(std::string(MakerName) + " " + ProductName);
    Form = new TMainForm(nullptr);
    Application->SetMainForm(Form);
    ProgressForm = new TProgressForm(nullptr);
    Form->Show();
    // Pending messages from creating and showing the window are handled before the test body runs.
    DrainMessages();
}

void EditorTest::TearDown()
{
    delete ProgressForm;
    ProgressForm = nullptr;
    delete Form;
    Form = nullptr;
    Application->SetMainForm(nullptr);
    DrainMessages();
}

TChildForm* EditorTest::OpenImage(const TBitmap32& Image, const std::string& Caption)
{
    auto* child = new TChildForm(Form);
    child->ImgView->Bitmap().Assign(Image);
    child->SetBounds(0, 0, 300, 300);
    child->SetCaption(Caption);
    // The loaded image becomes the undo base, so the history starts with Top 0 until a filter
    // pushes a state.
    child->SetUndoBase();
    child->ImgView->Changed();
    DrainMessages();
    return child;
}
