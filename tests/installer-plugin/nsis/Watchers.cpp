#include "Watchers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nsis {
namespace {

std::string windowText(HWND window) {
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

std::string className(HWND window) {
    char buffer[64] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

// The message text of a box: its static controls' texts (icons have none).
std::string boxText(HWND box) {
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (className(child) != "Static") continue;
        const std::string part = windowText(child);
        if (!part.empty()) text += part;
    }
    return text;
}

struct FindBox {
    HWND found = nullptr;
};

BOOL CALLBACK findBox(HWND window, LPARAM param) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (className(window) != "#32770") return TRUE;
    // The wait dialog carries the status control; it is observed, not answered.
    // (Reading its caption here would wait on the busy test thread.)
    if (GetDlgItem(window, kStatusId) != nullptr) return TRUE;
    reinterpret_cast<FindBox*>(param)->found = window;
    return FALSE;
}

}  // namespace

BoxWatcher::BoxWatcher(std::vector<int> answers)
    : answers_(answers.begin(), answers.end()), thread_([this] { run(); }) {}

BoxWatcher::~BoxWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<ShownBox> BoxWatcher::boxes() {
    std::lock_guard lock(mutex_);
    return boxes_;
}

void BoxWatcher::run() {
    while (!stop_) {
        FindBox find;
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&find));
        if (find.found != nullptr)
            answer(find.found);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void BoxWatcher::answer(HWND box) {
    // The box's own thread runs its modal loop, so its texts can be asked for.
    ShownBox shown;
    shown.caption = windowText(box);
    shown.text = boxText(box);
    shown.owner = GetWindow(box, GW_OWNER);
    {
        std::lock_guard lock(mutex_);
        if (!answers_.empty()) {
            shown.answer = answers_.front();
            answers_.pop_front();
        } else {
            shown.answer = GetDlgItem(box, IDOK) != nullptr ? IDOK : IDNO;
        }
        boxes_.push_back(shown);
    }
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(shown.answer, BN_CLICKED), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (IsWindow(box) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

WaitDialogLog* WaitDialogLog::active_ = nullptr;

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
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void WaitDialogLog::observe(const CWPRETSTRUCT& message) {
    switch (message.message) {
    case WM_INITDIALOG:
        if (GetDlgItem(message.hwnd, kStatusId) == nullptr) return;  // a message box
        dialog_ = message.hwnd;
        ++events_.dialogs;
        events_.caption = windowText(message.hwnd);
        events_.initialText = windowText(GetDlgItem(message.hwnd, kStatusId));
        events_.owner = GetWindow(message.hwnd, GW_OWNER);
        break;
    case WM_SETTEXT:
        if (dialog_ != nullptr && GetParent(message.hwnd) == dialog_ && GetDlgCtrlID(message.hwnd) == kStatusId) {
            events_.texts.push_back(windowText(message.hwnd));
            if (!closeOnText_.empty() && events_.texts.back() == closeOnText_) SendMessageA(dialog_, WM_CLOSE, 0, 0);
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
