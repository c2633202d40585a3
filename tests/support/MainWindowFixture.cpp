#include "MainWindowFixture.h"

#include "ProgressUnit.h"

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
