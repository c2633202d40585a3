// Image window commands of the main window: child windows, undo and redo, zoom and fitting, the
// status bar, open, save and dropped files.
#include "MainUnit.h"
#include "MainUnitMessages.h"

#include "ChildUnit.h"

#include "gr32/GR32_Resamplers.h"
#include "imageen/ImageEnIO.h"
#include "win32/WinHandles.h"

#include <shellapi.h>

namespace {

bool IsExistingFile(const std::string& name)
{
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExtractFileName(const std::string& name)
{
    const size_t slash = name.find_last_of("\\/:");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

constexpr const char* OpenCaption = "Open Image";
constexpr const char* SaveCaption = "Save As";

}  // namespace

// ---- active window -----------------------------------------------------------------------------

TChildForm* TMainForm::ActiveChildForm()
{
    return dynamic_cast<TChildForm*>(ActiveMDIChild());
}

TImgView32* TMainForm::ActiveImgView()
{
    TChildForm* child = ActiveChildForm();
    return child ? child->ImgView : nullptr;
}

// ---- undo and redo -----------------------------------------------------------------------------

void TMainForm::ClickUndo(TObject* /*Sender*/)
{
    if (TChildForm* child = ActiveChildForm()) {
        if (child->History().CanUndo()) {
            child->Undo();
            FitChildToImage();  // a state may have other dimensions than the image it replaces
        } else {
            ModalMessageBox(Handle(), "There is nothing to undo.", "Sorry!", MB_OK);
        }
    }
    UpdateStatusBar();
}

void TMainForm::ClickRedo(TObject* /*Sender*/)
{
    if (TChildForm* child = ActiveChildForm()) {
        if (child->History().CanRedo()) {
            child->Redo();
            FitChildToImage();
        } else {
            ModalMessageBox(Handle(), "There is nothing to redo.", "Sorry!", MB_OK);
        }
    }
    UpdateStatusBar();
}

// ---- zoom, fitting and status ------------------------------------------------------------------

void TMainForm::ClickZoomIn(TObject* /*Sender*/)
{
    if (TImgView32* view = ActiveImgView()) {
        view->SetScaleMode(smScale);
        const float s = view->Scale();
        if (s >= 1.0f)
            view->Bitmap().SetResampler(std::make_unique<TNearestResampler>());
        else
            view->Bitmap().SetResampler(std::make_unique<TDraftResampler>());
        view->SetScale(ZoomInFactor(s));
        view->Invalidate();
    }
    FitChildToImage();
    UpdateStatusBar();
}

void TMainForm::ClickZoomOut(TObject* /*Sender*/)
{
    if (TImgView32* view = ActiveImgView()) {
        view->SetScaleMode(smScale);
        const float s = view->Scale();
        if (s > 1.0f)
            view->Bitmap().SetResampler(std::make_unique<TNearestResampler>());
        else
            view->Bitmap().SetResampler(std::make_unique<TDraftResampler>());
        view->SetScale(ZoomOutFactor(s));
        view->Invalidate();
    }
    FitChildToImage();
    UpdateStatusBar();
}

void TMainForm::ZoomInMenuClick(TObject* Sender)
{
    ClickZoomIn(Sender);
}

void TMainForm::ZoomOutMenuClick(TObject* Sender)
{
    ClickZoomOut(Sender);
}

TFrameExtras TMainForm::FrameExtras()
{
    RECT outer{};
    GetWindowRect(Handle(), &outer);
    // The status bar's height counts also while it is hidden (collapsed ribbon).
    return ComputeFrameExtras(outer.right - outer.left, outer.bottom - outer.top, AdvToolBarPager->Height(),
                              StatusBar->Height());
}

void TMainForm::FitChildToImage()
{
    TChildForm* child = ActiveChildForm();
    if (!child || child->WindowState() != wsNormal)
        return;
    const TFrameExtras extras = FrameExtras();
    const TBitmap32& image = child->ImgView->Bitmap();
    const TPoint size = FittedWindowSize(image.Width(), image.Height(), child->ImgView->Scale(), extras);
    const win32::WindowUpdateLock lock(child->Handle());
    child->SetBounds(child->Left(), child->Top(), size.X, size.Y);
}

void TMainForm::UpdateStatusBar()
{
    std::string text = "No Image Loaded.";
    if (TImgView32* view = ActiveImgView())
        text = ImageStatusText(view->Bitmap().Width(), view->Bitmap().Height(), view->Scale());
    StatusBar->SetPanelText(0, text);
}

// ---- open --------------------------------------------------------------------------------------

void TMainForm::ClickOpenImageFile(TObject* /*Sender*/)
{
    OpenImageFile();
}

void TMainForm::OpenImageFile()
{
    {
        TImageEnIO io(Handle());
        const std::string name = io.ExecuteOpenDialog({}, {}, false, 1, {});
        if (!name.empty())
            LoadImageFile(name);
    }
    UpdateStatusBar();
}

void TMainForm::LoadImageFile(const std::string& FileName)
{
    if (!IsExistingFile(FileName))
        return;  // a missing file or a folder: nothing to say
    const TFrameExtras extras = FrameExtras();

    TBitmap32 exchange;
    {
        TImageEnIO io(Handle());
        io.SetAttachedBitmap(&exchange);
        try {
            io.LoadFromFile(FileName);
        } catch (const EImageEnIOError& e) {
            // A file that cannot be decoded opens no window; the user learns which file and why.
            ModalMessageBox(Handle(), e.Message().c_str(), OpenCaption, MB_OK | MB_ICONERROR);
            return;
        }
    }

    const win32::WindowUpdateLock lock(Handle());
    auto* child = new TChildForm(this);
    win32::ScopeExit discard([child]() noexcept { delete child; });  // no half-made window stays behind
    TImgView32* view = child->ImgView;
    view->Bitmap().Assign(exchange);
    view->Bitmap().SetResampler(std::make_unique<TLinearResampler>());
    view->SetScaleMode(smScale);
    const TNewWindowSize size = NewWindowSize(exchange.Width(), exchange.Height(), extras);
    view->SetScale(size.Scale);
    child->SetBounds(0, 0, size.Width, size.Height);
    view->Scroll(-view->OffsetHorz(), -view->OffsetVert());  // a new window shows the top left corner
    child->SetCaption(ExtractFileName(FileName));
    child->SetUndoBase();
    view->Changed();
    discard.dismiss();
}

// ---- save --------------------------------------------------------------------------------------

void TMainForm::ClickSaveImageFile(TObject* /*Sender*/)
{
    TChildForm* child = ActiveChildForm();
    if (!child) {
        SayNoImage(*this);
        UpdateStatusBar();
        return;
    }
    SaveImageOfWindow(child);
}

bool TMainForm::SaveImageOfWindow(TChildForm* Child)
{
    TImageEnIO io(Handle());
    io.SetAttachedBitmap(&Child->ImgView->Bitmap());  // written as 24 bits per pixel
    const std::string name = io.ExecuteSaveDialog({}, {}, false, 3, {});
    if (name.empty())
        return false;
    if (IsExistingFile(name)) {
        const std::string question = name + " already exists.\r\nDo you want to replace it?";
        if (ModalMessageBox(Handle(), question.c_str(), SaveCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
    }
    try {
        io.SaveToFile(name);
    } catch (const EImageEnIOError& e) {
        ModalMessageBox(Handle(), e.Message().c_str(), SaveCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// ---- dropped files -----------------------------------------------------------------------------

void TMainForm::WMDropFiles(TMessage& Message)
{
    DefaultHandler(Message);
    const auto drop = reinterpret_cast<HDROP>(Message.WParam);
    struct TDropRelease {
        HDROP Drop;
        ~TDropRelease() { DragFinish(Drop); }
    } release{drop};
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        DragQueryFileA(drop, i, name.data(), length + 1);
        name.resize(length);
        LoadImageFile(name);  // every file gets its own window
    }
    Message.Result = 0;
    UpdateStatusBar();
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
