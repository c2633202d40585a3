#pragma once
// Observers of the library's windows while an export runs on the test thread.
//
// answerBoxes: the kit's box watcher set up for the installer's message boxes,
// which it answers one at a time with the next scripted button (then OK, or No
// where there is no OK button); the wait dialog is left alone.
//
// WaitDialogLog: a call-window-procedure hook on the test thread that records,
// in order, what the wait dialog shows: its caption and first text when it is
// initialised, every text set on its status control, and its close.

#include <string>
#include <vector>
#include <windows.h>

#include "BoxWatcher.h"

namespace nsis {

struct WaitDialogEvents {
    std::string caption;             // caption at initialisation
    std::string initialText;         // status control's text at initialisation
    HWND owner = nullptr;            // owner window
    std::vector<std::string> texts;  // every text set on the status control, in order
    int dialogs = 0;                 // how many wait dialogs were initialised
    int closes = 0;                  // WM_CLOSE messages the dialog received
    bool destroyed = false;          // the dialog window was destroyed
};

class WaitDialogLog {
public:
    // closeOnText: when the status control is given this text, the dialog is
    // sent a close request at once, as a user closing it would.
    explicit WaitDialogLog(std::string closeOnText = {});
    WaitDialogLog(const WaitDialogLog&) = delete;
    WaitDialogLog& operator=(const WaitDialogLog&) = delete;
    ~WaitDialogLog();

    [[nodiscard]] const WaitDialogEvents& events() const { return events_; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam);
    void observe(const CWPRETSTRUCT& message);

    static WaitDialogLog* active_;
    HHOOK hook_ = nullptr;
    HWND dialog_ = nullptr;
    std::string closeOnText_;
    WaitDialogEvents events_;
};

// Caption of the wait dialog, identifier of its status control.
inline constexpr const char* kWaitCaption = "Talvenor Photoshop Plugin Installer";
inline constexpr int kStatusId = 1001;

[[nodiscard]] inline TBoxWatcher answerBoxes(std::vector<int> answers = {}) {
    TBoxWatcher::TOptions options;
    options.AwaitClose = true;
    options.IgnoreWithControl = kStatusId;
    return TBoxWatcher(TBoxWatcher::Scripted(std::move(answers)), options);
}

}  // namespace nsis
