#include "SearchDriver.h"

#include "Searchers.h"

namespace {

// One searcher of a run, with the status text shown while it runs. `single`
// reaches only the searchers that take it.
struct SearchStep {
    const char* status;
    PSPlugDirs (*run)(bool single);
};

constexpr const char* kPhotoshopStatus = "Searching for Adobe Photoshop Plug-in Folders...";
constexpr const char* kPhotoLineStatus = "Searching for Computerinsel PhotoLine 32 Plug-in Folders...";

const SearchStep kSteps64[] = {
    {kPhotoLineStatus, [](bool) { return GetPhotoLine32Directories(); }},
    {kPhotoshopStatus, [](bool single) { return GetPhotoshopDirectories(single, true); }},
};

const SearchStep kStepsAll[] = {
    {kPhotoshopStatus, [](bool single) { return GetPhotoshopDirectories(single, false); }},
    {"Searching for Adobe Photoshop Elements Plug-in Folders...",
     [](bool single) { return GetPhotoshopElementsDirectories(single); }},
    {"Searching for Corel Paint Shop Pro Plug-in Folders...", [](bool) { return GetCorelPSPDirectories(); }},
    {"Searching for Jasc Paint Shop Pro Plug-in Folders...",
     [](bool single) { return GetPSPDirectories(single); }},
    {"Searching for Jasc Paint Shop Pro 8 Plug-in Folders...", [](bool) { return GetPSP8Directories(); }},
    {"Searching for Jasc Paint Shop Pro 9 Plug-in Folders...", [](bool) { return GetPSP9Directories(); }},
    {"Searching for Jasc Paint Shop Pro Studio Plug-in Folders...",
     [](bool) { return GetPSPStudioDirectories(); }},
    {"Searching for Ultimate FX/Paint Plug-in Folders...", [](bool) { return GetUltimateDirectories(); }},
    {"Searching for Serif PhotoPlus 6.0 Plug-in Folders...", [](bool) { return GetSerifDirectories(); }},
    {"Searching for Ulead Photoimpact Plug-in Folders...", [](bool) { return GetUleadDirectories(); }},
    {kPhotoLineStatus, [](bool) { return GetPhotoLine32Directories(); }},
};

// The modeless wait dialog of one run. It is closed when the run ends, also
// when a failure leaves the run early; a dialog the user closed already is
// left alone.
class WaitDialog {
public:
    WaitDialog(HINSTANCE module, HWND owner)
        : window_(
              CreateDialogParamA(module, MAKEINTRESOURCEA(kWaitDialogTemplateId), owner, WaitDialogProc, 0)) {
        if (window_ != nullptr) {
            ShowWindow(window_, SW_SHOW);
            UpdateWindow(window_);
        }
    }
    WaitDialog(const WaitDialog&) = delete;
    WaitDialog& operator=(const WaitDialog&) = delete;
    ~WaitDialog() { close(); }

    [[nodiscard]] bool created() const { return window_ != nullptr; }

    // No effect once the dialog has been closed.
    void setStatus(const char* text) const { SetDlgItemTextA(window_, kWaitStatusControlId, text); }

    void close() {
        if (window_ != nullptr && IsWindow(window_)) SendMessageA(window_, WM_CLOSE, 0, 0);
        window_ = nullptr;
    }

private:
    HWND window_;
};

template <std::size_t N>
void runSteps(const SearchStep (&steps)[N], WaitDialog& dialog, PSPlugDirs& target, bool single) {
    for (const SearchStep& step : steps) {
        dialog.setStatus(step.status);
        prependDirectories(target, step.run(single));
    }
}

}  // namespace

void prependDirectories(PSPlugDirs& target, const PSPlugDirs& found) {
    if (found.empty()) return;
    // Joined in a new list: inserting in place shifts the entries by
    // assignment, and a failure part-way (out of memory) would leave the
    // target with entries duplicated and others lost.
    PSPlugDirs joined;
    joined.reserve(found.size() + target.size());
    joined.insert(joined.end(), found.begin(), found.end());
    joined.insert(joined.end(), target.begin(), target.end());
    target.swap(joined);
}

INT_PTR CALLBACK WaitDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        EndDialog(dialog, 0);
        DestroyWindow(dialog);
        return TRUE;
    }
    return FALSE;
}

void PopulateDirectories(HINSTANCE module, HWND owner, PSPlugDirs& target, bool single, bool view64) {
    WaitDialog dialog(module, owner);
    if (!dialog.created()) return;
    dialog.setStatus("Please wait...");
    if (view64)
        runSteps(kSteps64, dialog, target, single);
    else
        runSteps(kStepsAll, dialog, target, single);
    dialog.close();
}

void PopulateDirectoriesSingle(HINSTANCE module, HWND owner, PSPlugDirs& target) {
    PopulateDirectories(module, owner, target, true, false);
}

void PopulateDirectoriesSingle64(HINSTANCE module, HWND owner, PSPlugDirs& target) {
    PopulateDirectories(module, owner, target, true, true);
}

void PopulateDirectoriesMultiple(HINSTANCE module, HWND owner, PSPlugDirs& target) {
    PopulateDirectories(module, owner, target, false, false);
}
