/*
 * Builds the editor's main window once per test, plus image windows and shell drop handles.
 * MainWindowTest registers a fresh main form with the application and, at teardown, undoes the
 * work-area override, frees the form and handles the messages left behind. EditorTest also shows
 * the form and makes the progress form, freeing it before the base teardown runs.
 */
#include "MainWindowFixture.h"

#include "ProgressUnit.h"

#include <shlobj.h>

#include <cstring>

void MainWindowTest::SetUp()
{
    Application->Arguments.clear();
    Application->SetTitle(std::string(MakerName) + " " + ProductName);
    Form = new TMainForm(nullptr);
    Application->SetMainForm(Form);
}

void MainWindowTest::TearDown()
{
    Screen->OverrideWorkArea(nullptr);
    delete Form;
    Form = nullptr;
    Application->SetMainForm(nullptr);
    DrainMessages();
}

void EditorTest::SetUp()
{
    MainWindowTest::SetUp();
    ProgressForm = new TProgressForm(nullptr);
    Form->Show();
    DrainMessages();
}

void EditorTest::TearDown()
{
    delete ProgressForm;
    ProgressForm = nullptr;
    MainWindowTest::TearDown();
}

TChildForm* EditorTest::OpenImage(const TBitmap32& Image, const std::string& Caption)
{
    auto* child = new TChildForm(Form);
    child->ImgView->Bitmap().Assign(Image);
    child->SetBounds(0, 0, 300, 300);
    child->SetCaption(Caption);
    child->SetUndoBase();
    child->ImgView->Changed();
    DrainMessages();
    return child;
}

// DROPFILES followed by the names, ending with an empty one.
HGLOBAL MakeDrop(const std::vector<std::string>& Names)
{
    // The extra byte is the empty name that ends the list, and GHND zeroes the block, so that byte
    // is already zero. For the single name "a.png", the size is 20 + 6 + 1 = 27 bytes.
    size_t size = sizeof(DROPFILES) + 1;
    for (const auto& n : Names)
        size += n.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, size);
    auto* files = static_cast<DROPFILES*>(GlobalLock(h));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = FALSE;
    char* p = reinterpret_cast<char*>(files) + sizeof(DROPFILES);
    for (const auto& n : Names) {
        memcpy(p, n.c_str(), n.size() + 1);
        p += n.size() + 1;
    }
    GlobalUnlock(h);
    return h;
}
