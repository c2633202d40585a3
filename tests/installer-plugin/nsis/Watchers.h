#pragma once
// Observers of the library's windows while an export runs on the test thread.
//
// BoxWatcher: a thread that finds the message boxes of this process (top-level
// windows of class "#32770" that are not the wait dialog), records caption and
// text, and answers each with the next scripted button (then OK, or No where
// there is no OK button).
//
// WaitDialogLog: a call-window-procedure hook on the test thread that records,
// in order, what the wait dialog shows: its caption and first text when it is
// initialised, every text set on its status control, and its close.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace nsis {

struct ShownBox {
    std::string caption;
    std::string text;
    HWND owner = nullptr;
    int answer = 0;
};

class BoxWatcher {
public:
    explicit BoxWatcher(std::vector<int> answers = {});
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;
    ~BoxWatcher();

    // Boxes seen so far, in order.
    [[nodiscard]] std::vector<ShownBox> boxes();

private:
    void run();
    void answer(HWND box);

    std::deque<int> answers_;
    std::mutex mutex_;
    std::vector<ShownBox> boxes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct WaitDialogEvents {
    std::string caption;               // caption at initialisation
    std::string initialText;           // status control's text at initialisation
    HWND owner = nullptr;              // owner window
    std::vector<std::string> texts;    // every text set on the status control, in order
    int dialogs = 0;                   // how many wait dialogs were initialised
    int closes = 0;                    // WM_CLOSE messages the dialog received
    bool destroyed = false;            // the dialog window was destroyed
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

}  // namespace nsis
