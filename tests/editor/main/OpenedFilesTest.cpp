// Image files opened into new windows: the window takes the decoded pixels themselves, and a drop
// of several files opens every file it can, naming the one that cannot be opened.
#include "ChildUnit.h"
#include "MainUnit.h"
#include "MainWindowFixture.h"
#include "VclTestSupport.h"

#include "AllocationFailure.h"
#include "BoxWatcher.h"
#include "ImageFixtures.h"
#include "TempFolder.h"

#include "imageen/ImageEnIO.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Larger than the main window, so that the window shows it reduced and nothing drawn for the window
// is as large as the image's pixel block.
constexpr int LargeWidth = 2000;
constexpr int LargeHeight = 1500;
constexpr size_t LargeBytes = size_t{LargeWidth} * LargeHeight * sizeof(TColor32);

// Writes a W x H gradient to Path in the format its extension names; gives Path.
std::string WriteImage(const std::string& Path, int W, int H)
{
    TBitmap32 image = GradientImage(W, H);
    TImageEnIO io;
    io.SetAttachedBitmap(&image);
    io.SaveToFile(Path);
    return Path;
}

class OpenedFilesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Form->SetBounds(0, 0, 1024, 768);
    }

    std::set<std::string> WindowCaptions()
    {
        std::set<std::string> captions;
        for (int i = 0; i < Form->MDIChildCount(); ++i)
            captions.insert(Form->MDIChildren(i)->Caption());
        return captions;
    }

    TTempFolder Folder;
};

// Only the decoded image and its undo base are held: the window takes the decoded block over, so
// there is no third block of the image's size.
TEST_F(OpenedFilesTest, AnOpenedImageIsNotCopiedIntoItsWindow)
{
    const std::string path = WriteImage(Folder / "large.png", LargeWidth, LargeHeight);
    bool fired = false;
    {
        const alloc_failure::Scope fail(3, LargeBytes);
        EXPECT_NO_THROW(Form->LoadImageFile(path));
        fired = alloc_failure::fired();
    }
    EXPECT_FALSE(fired) << "a third block of the image's size";
    ASSERT_NE(Form->ActiveChildForm(), nullptr);
    EXPECT_TRUE(SamePixels(Form->ActiveChildForm()->ImgView->Bitmap(), GradientImage(LargeWidth, LargeHeight)));
}

struct TDropCase {
    const char* Name;
    std::function<void(const std::string& Path)> Write;  // the middle file of the drop
    bool ShortOfMemory;                                  // while its window is made
    const char* Reason;                                  // what the box says after the file's name
};

void PrintTo(const TDropCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DropTest : public OpenedFilesTest, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(DropTest, AFileThatCannotBeOpenedIsNamedAndTheOthersOpen)
{
    const TDropCase& c = GetParam();
    const std::string middle = Folder / "d2.png";
    c.Write(middle);
    const std::vector<std::string> names = {WriteImage(Folder / "d1.png", 10, 10), middle,
                                            WriteImage(Folder / "d3.bmp", 14, 10)};
    std::vector<TShownBox> boxes;
    {
        TBoxWatcher watcher;
        {
            // The second block of the middle image's size: after its pixels were decoded.
            std::optional<alloc_failure::Scope> fail;
            if (c.ShortOfMemory)
                fail.emplace(2, LargeBytes);
            SendMessageA(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(names)), 0);
        }
        DrainMessages();
        boxes = watcher.Boxes();
    }
    EXPECT_EQ(WindowCaptions(), (std::set<std::string>{"d1.png", "d3.bmp"}));
    ASSERT_NE(Form->ActiveChildForm(), nullptr);
    EXPECT_EQ(Form->ActiveChildForm()->Caption(), "d3.bmp");
    EXPECT_TRUE(OneBoxContaining(boxes, "Open Image", "Cannot open the image file \"" + middle + "\": " + c.Reason));
}

const TDropCase DropCases[] = {
    {"Damaged",
     [](const std::string& Path) {
         WriteImage(Path, 30, 20);
         // The compressed pixel data is overwritten from its middle on.
         HANDLE file = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         const DWORD size = GetFileSize(file, nullptr);
         SetFilePointer(file, static_cast<LONG>(size / 2), nullptr, FILE_BEGIN);
         const std::vector<char> junk(size / 2, '\x5A');
         DWORD written = 0;
         WriteFile(file, junk.data(), static_cast<DWORD>(junk.size()), &written, nullptr);
         CloseHandle(file);
     },
     false, "the PNG"},
    {"NoMemoryForItsWindow", [](const std::string& Path) { WriteImage(Path, LargeWidth, LargeHeight); }, true,
     "there is not enough memory for the image"},
};

INSTANTIATE_TEST_SUITE_P(All, DropTest, ::testing::ValuesIn(DropCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
