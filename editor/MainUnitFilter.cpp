// Filter commands of the main window: running a plug-in from the Filters menus, Last Filter, a
// plug-in's About box, and the answers to the filter host's progress, abort and colour requests.
#include "MainUnit.h"
#include "MainUnitMessages.h"

#include "ChildUnit.h"
#include "PSFilterHost.h"
#include "PSPIPL.h"
#include "ProgressUnit.h"

#include "win32/ScopeExit.h"
#include "win32/WinHandles.h"

#include <exception>
#include <string>

namespace {

constexpr const char* LastFilterCaption = "Execute last filter";
constexpr DWORD ProgressLingerMs = 200;

// "Applying Filter " and the plug-in's name, ending in exactly one "...".
std::string ProgressCaption(const std::string& PluginName)
{
    std::string name = PluginName;
    if (name.size() < 3 || name.compare(name.size() - 3, 3, "...") != 0)
        name += "...";
    return "Applying Filter " + name;
}

// Unloads the plug-in library on every path out of a run.
class TPluginLoaded {
public:
    TPluginLoaded(TPSFilterHost& Host, TPSPluginInfo* Info) : FHost(Host) { (void)FHost.LoadPlugin(Info); }
    TPluginLoaded(const TPluginLoaded&) = delete;
    TPluginLoaded& operator=(const TPluginLoaded&) = delete;
    ~TPluginLoaded() { FHost.UnloadPlugin(); }

private:
    TPSFilterHost& FHost;
};

// Caption back to Caption, which the item held before; when its menu cannot be rebuilt for lack of
// memory now, it is rebuilt when next shown.
void SetCaptionBack(TMenuItem& Item, const std::string& Caption) noexcept
{
    try {
        Item.SetCaption(Caption);
    } catch (...) {
        // Assigning a caption never longer than the one set for the run takes no new storage: only the
        // rebuild failed.
    }
}

}  // namespace

void TMainForm::FilterItemClick(TObject* Sender)
{
    RunFilter(static_cast<TComponent*>(Sender)->Tag, false);
}

void TMainForm::ClickLastFilter(TObject* /*Sender*/)
{
    if (miLastFilterAdv->Enabled())
        RunFilter(FLastFilterIndex, true);
}

void TMainForm::RunFilter(int Index, bool Last)
{
    TChildForm* child = ActiveChildForm();
    if (!child) {
        SayNoImage(*this);
        UpdateStatusBar();
        return;
    }
    TImgView32* view = child->ImgView;
    if (!view)
        return;
    // An index outside the list raises before the host is touched.
    TPSPluginInfo* info = FPluginList->GetPlugin(Index);

    TBitmap32& image = view->Bitmap();
    PSFilterHost->SourceBitmap->Assign(image);
    PSFilterHost->Bitmap = &image;
    PSFilterHost->Mask = nullptr;
    view->Invalidate();
    if (view->Handle())
        UpdateWindow(view->Handle());  // repaint at once

    // The Last Filter captions are set before the run, where a failure leaves nothing handed over, so
    // that nothing after it allocates for them; a run that does not count puts the previous ones back.
    const std::string mainCaption = miLastFilter->Caption();
    const std::string ribbonCaption = miLastFilterAdv->Caption();
    win32::ScopeExit captionsBack([&]() noexcept {
        SetCaptionBack(*miLastFilter, mainCaption);
        SetCaptionBack(*miLastFilterAdv, ribbonCaption);
    });
    miLastFilter->SetCaption(LastFilterCaption);
    miLastFilterAdv->SetCaption(LastFilterCaption);

    // A run that fails part-way, for whatever reason, leaves the image as it was before the run,
    // so that the window always shows the history's current state.
    const TBitmap32& before = *PSFilterHost->SourceBitmap;
    auto restore = [&]() noexcept {
        image.Assign(before);  // same size: no allocation
        view->Invalidate();
    };
    {
        win32::ScopeExit restoreOnFailure(restore);
        TPluginLoaded loaded(*PSFilterHost, info);
        PSFilterHost->ExecuteLastFilter = Last;
        (void)PSFilterHost->Execute();
        restoreOnFailure.dismiss();
    }
    captionsBack.dismiss();

    // Only a run that ended without an error (finished or cancelled) gets here, and the host keeps the
    // parameters it was run with: it counts for Last Filter even when its result cannot be kept. Only
    // the push can fail from here on, and a push that fails changes nothing, so Last Filter, the host
    // and the progress window agree whatever happens.
    const TUndoUnit& history = child->History();
    const int pos = history.Pos();
    const int top = history.Top();
    bool kept = true;
    std::exception_ptr failure;
    try {
        child->PushUndoOrRestore(restore);
    } catch (...) {
        const bool recorded = history.Pos() != pos || history.Top() != top;
        if (!recorded && IsOutOfMemory(std::current_exception()))
            kept = false;
        else
            failure = std::current_exception();
    }
    SetEnabledAfterChange(*miLastFilter, true);
    SetEnabledAfterChange(*miLastFilterAdv, true);
    FLastFilterIndex = Index;
    view->Invalidate();
    if (ProgressForm && ProgressForm->Visible()) {
        Sleep(ProgressLingerMs);
        ProgressForm->Hide();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!kept)
        SayNoMemory(*this, "There is not enough memory to apply this filter.");
}

void TMainForm::AboutFilterClick(TObject* Sender)
{
    TPluginLoaded loaded(*PSFilterHost, FPluginList->GetPlugin(static_cast<TComponent*>(Sender)->Tag));
    PSFilterHost->About();
}

void TMainForm::FilterHostProgress(TPSFilterHost* Sender, int32_t Done, int32_t Total)
{
    if (!ProgressForm)
        return;
    if (!ProgressForm->Visible()) {
        const TPSPluginInfo* info = Sender ? Sender->PluginInfo() : nullptr;
        ProgressForm->lblProgress->SetCaption(ProgressCaption(info ? info->Name : std::string()));
        ProgressForm->Show();
        ProgressForm->lblProgress->Repaint();
        ProgressForm->SetFocus();
    }
    ProgressForm->SetProgress(Done, Total);
}

bool TMainForm::EscapePressed()
{
    bool escape = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
        if (msg.wParam == VK_ESCAPE)
            escape = true;
    return escape;
}

void TMainForm::FilterHostTestAbort(TPSFilterHost* /*Sender*/, bool& Abort)
{
    Abort = EscapePressed();
    if (Abort && ProgressForm)
        ProgressForm->Hide();
}

void TMainForm::FilterHostColorServices(TPSFilterHost* /*Sender*/, psapi::ColorServicesInfo& Info)
{
    if (Info.selector != psapi::plugIncolorServicesChooseColor)
        return;
    if (!ColorDialog1->Execute(Handle()))
        return;
    const COLORREF chosen = ColorToRGB(ColorDialog1->Color);
    Info.colorComponents[0] = static_cast<int16_t>(GetRValue(chosen));
    Info.colorComponents[1] = static_cast<int16_t>(GetGValue(chosen));
    Info.colorComponents[2] = static_cast<int16_t>(GetBValue(chosen));
}

void TMainForm::BindFilterCommands()
{
    PSFilterHost->OnProgress = [this](TPSFilterHost* s, int32_t done, int32_t total) {
        FilterHostProgress(s, done, total);
    };
    PSFilterHost->OnTestAbort = [this](TPSFilterHost* s, bool& abort) { FilterHostTestAbort(s, abort); };
    PSFilterHost->OnColorServices = [this](TPSFilterHost* s, psapi::ColorServicesInfo& info) {
        FilterHostColorServices(s, info);
    };
    miLastFilter->OnClick = [this](TObject* s) { ClickLastFilter(s); };
    miLastFilterAdv->OnClick = [this](TObject* s) { ClickLastFilter(s); };
    LastFilter->OnExecute = [this](TObject* s) { ClickLastFilter(s); };
    BindClipboardCommands();
}
