// Image window commands of the main window: child windows, undo and redo, zoom and fitting, the
// status bar, open, save and dropped files.
#include "MainUnit.h"
#include "MainUnitMessages.h"

#include "ChildUnit.h"

#include "gr32/GR32_Resamplers.h"
#include "imageen/ImageEnIO.h"
#include "win32/WinHandles.h"

#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <string>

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

// The box for a file that opens no window; Error names the file and says why.
void SayCannotOpen(HWND Owner, const EImageEnIOError& Error)
{
    ModalMessageBox(Owner, Error.Message().c_str(), OpenCaption, MB_OK | MB_ICONERROR);
}

// Why a window could not be made for a decoded image, in the decoder's words for its own failures.
std::string ReasonOf(const std::exception_ptr& Error)
{
    if (IsOutOfMemory(Error))
        return "there is not enough memory for the image";
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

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
    // The status bar is refreshed as a command ends, after its change is recorded: a text that cannot
    // be made for lack of memory leaves the one shown until the next refresh, rather than a box
    // saying that the command failed.
    try {
        std::string text = "No Image Loaded.";
        if (TImgView32* view = ActiveImgView())
            text = ImageStatusText(view->Bitmap().Width(), view->Bitmap().Height(), view->Scale());
        StatusBar->SetPanelText(0, text);
    } catch (...) {
        if (!IsOutOfMemory(std::current_exception()))
            throw;
    }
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
            SayCannotOpen(Handle(), e);
            return;
        }
    }

    const win32::WindowUpdateLock lock(Handle());
    auto* child = new TChildForm(this);
    win32::ScopeExit discard([child]() noexcept { delete child; });  // no half-made window stays behind
    TImgView32* view = child->ImgView;
    TBitmap32& image = view->Bitmap();
    image.SwapPixels(exchange);  // the decoded pixels themselves, not a copy of them
    image.SetResampler(std::make_unique<TLinearResampler>());
    view->SetScaleMode(smScale);
    const TNewWindowSize size = NewWindowSize(image.Width(), image.Height(), extras);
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
    // Room for the longest name first, so that reading a name cannot fail once files have opened.
    UINT longest = 0;
    for (UINT i = 0; i < count; ++i)
        longest = std::max(longest, DragQueryFileA(drop, i, nullptr, 0));
    std::string name;
    name.reserve(longest);
    for (UINT i = 0; i < count; ++i) {
        name.resize(DragQueryFileA(drop, i, nullptr, 0));
        DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size()) + 1);
        // Every file gets its own window. One that cannot be opened is named, and the rest are
        // opened all the same.
        try {
            LoadImageFile(name);
        } catch (...) {
            SayCannotOpen(Handle(), EImageEnIOError(name, ReasonOf(std::current_exception()), false));
        }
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
