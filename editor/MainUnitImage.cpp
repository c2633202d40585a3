// Image window commands of the main window: child windows, undo and redo, zoom and fitting, the
// status bar, open, save and dropped files.
#include "MainUnit.h"

TImgView32* TMainForm::ActiveImgView()
{
    return nullptr;
}

void TMainForm::ClickUndo(TObject* /*Sender*/) {}
void TMainForm::ClickRedo(TObject* /*Sender*/) {}
void TMainForm::ClickZoomIn(TObject* /*Sender*/) {}
void TMainForm::ClickZoomOut(TObject* /*Sender*/) {}
void TMainForm::ZoomInMenuClick(TObject* /*Sender*/) {}
void TMainForm::ZoomOutMenuClick(TObject* /*Sender*/) {}
void TMainForm::FitChildToImage() {}
void TMainForm::UpdateStatusBar() {}
void TMainForm::ClickOpenImageFile(TObject* /*Sender*/) {}
void TMainForm::OpenImageFile() {}
void TMainForm::LoadImageFile(const std::string& /*FileName*/) {}
void TMainForm::ClickSaveImageFile(TObject* /*Sender*/) {}
void TMainForm::WMDropFiles(TMessage& Message)
{
    DefaultHandler(Message);
}

void TMainForm::BindImageCommands()
{
    FileOpen->OnExecute = [this](TObject* s) { ClickOpenImageFile(s); };
    FileSaveAs->OnExecute = [this](TObject* s) { ClickSaveImageFile(s); };
    EditUndo->OnExecute = [this](TObject* s) { ClickUndo(s); };
    EditRedo->OnExecute = [this](TObject* s) { ClickRedo(s); };
    ZoomIn->OnExecute = [this](TObject* s) { ClickZoomIn(s); };
    ZoomOut->OnExecute = [this](TObject* s) { ClickZoomOut(s); };
    miOpenImageFile->OnClick = [this](TObject* s) { ClickOpenImageFile(s); };
    SaveImageFile->OnClick = [this](TObject* s) { ClickSaveImageFile(s); };
    miUndo->OnClick = [this](TObject* s) { ClickUndo(s); };
    miRedo->OnClick = [this](TObject* s) { ClickRedo(s); };
    ZoomInMenu->OnClick = [this](TObject* s) { ZoomInMenuClick(s); };
    ZoomOutMenu->OnClick = [this](TObject* s) { ZoomOutMenuClick(s); };
}
