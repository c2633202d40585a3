/*
 * Records what the library's wait dialog does while an export runs on the test thread. A
 * WH_CALLWNDPROCRET hook sees each message after its window procedure returns and hands it to the
 * one live WaitDialogLog, kept in a static pointer. That log picks out the dialog at WM_INITDIALOG
 * by its status control, then logs the texts set on that control, the close requests and the final
 * destruction. Only one log may be live at a time: each constructor overwrites the pointer, and
 * each destructor clears it.
 */
#include "Watchers.h"

#include <gtest/gtest.h>

namespace nsis {
namespace {

// Texts longer than 4095 characters come back cut, since GetWindowTextA always leaves room for the
// terminating zero.
std::string windowText(HWND window) {
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

}  // namespace

WaitDialogLog* WaitDialogLog::active_ = nullptr;

// The hook is bound to this thread only, with no module handle, so it sees just the windows whose
// messages are sent on the test thread.
WaitDialogLog::WaitDialogLog(std::string closeOnText) : closeOnText_(std::move(closeOnText)) {
    active_ = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, hook, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook_, nullptr);
}

WaitDialogLog::~WaitDialogLog() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    active_ = nullptr;
}

LRESULT CALLBACK WaitDialogLog::hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && active_ != nullptr)
        active_->observe(*reinterpret_cast<const CWPRETSTRUCT*>(lParam));
    // Every code is passed on, including negative ones, which the hook must not handle itself.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void WaitDialogLog::observe(const CWPRETSTRUCT& message) {
    switch (message.message) {
    case WM_INITDIALOG:
        // Message boxes also receive WM_INITDIALOG; without a kStatusId control they are skipped,
        // and dialog_ stays on the wait dialog.
        if (GetDlgItem(message.hwnd, kStatusId) == nullptr) return;  // a message box
        dialog_ = message.hwnd;
        ++events_.dialogs;
        events_.caption = windowText(message.hwnd);
        events_.initialText = windowText(GetDlgItem(message.hwnd, kStatusId));
        events_.owner = GetWindow(message.hwnd, GW_OWNER);
        break;
    case WM_SETTEXT:
        if (dialog_ != nullptr && GetParent(message.hwnd) == dialog_ &&
            GetDlgCtrlID(message.hwnd) == kStatusId) {
            events_.texts.push_back(windowText(message.hwnd));
            // The close is sent from inside the hook, so the dialog handles it before the
            // library's next step, as a user's click would.
            if (!closeOnText_.empty() && events_.texts.back() == closeOnText_)
                SendMessageA(dialog_, WM_CLOSE, 0, 0);
        }
        break;
    case WM_CLOSE:
        if (message.hwnd == dialog_) ++events_.closes;
        break;
    case WM_NCDESTROY:
        // The handle is kept: the close message's hook runs after the destruction it caused.
        if (message.hwnd == dialog_) events_.destroyed = true;
        break;
    default:
        break;
    }
}

}  // namespace nsis
