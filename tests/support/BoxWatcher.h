// Answers the dialogs and message boxes that the code under test shows on the test's own thread: a
// watcher thread finds the visible top-level windows of class "#32770" of this process, reads each
// new one's caption and static texts, and presses the button its responder picks.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// One dialog as the watcher found it.
struct TShownBox {
    HWND Wnd = nullptr;
    HWND Owner = nullptr;
    std::string Caption;
    std::vector<std::string> Texts;  // static controls with text, in window order
    int Answer = 0;                  // the button pressed; 0 when the responder acted itself

    // The static texts joined by Separator.
    [[nodiscard]] std::string Text(const char* Separator = "") const;
};

class TBoxWatcher {
public:
    // Runs on the watcher thread once per new dialog and returns the button to press, or 0 when it
    // has dealt with the dialog itself.
    using TResponder = std::function<int(const TShownBox&)>;

    struct TOptions {
        // Wait before reading a new dialog, so that one still filling in its controls is read whole.
        std::chrono::milliseconds Settle{0};
        // After answering, wait (up to ten seconds) until the box is gone before looking for the next.
        bool AwaitClose = false;
        // A dialog holding a control with this id is no box (a progress dialog of the code under
        // test) and is left alone; its caption is not even read, as its thread may be busy.
        int IgnoreWithControl = 0;
        // Not empty: the watcher takes the visible top-level windows of this process with exactly this
        // caption, of any class, instead of the dialogs.
        std::string Caption;
        // A box still shown this long after the responder ran is sent WM_CLOSE, so that a test cannot
        // hang on it (0: never).
        std::chrono::milliseconds CloseAfter{0};
    };

    // Presses Button on every box.
    explicit TBoxWatcher(int Button = IDOK);
    explicit TBoxWatcher(TResponder Responder);
    TBoxWatcher(TResponder Responder, TOptions Options);
    TBoxWatcher(const TBoxWatcher&) = delete;
    TBoxWatcher& operator=(const TBoxWatcher&) = delete;
    ~TBoxWatcher();

    // The dialogs seen so far, in order. A dialog is listed from the moment it is read, before the
    // responder acts on it; its Answer is filled in before the button is pressed.
    [[nodiscard]] std::vector<TShownBox> Boxes();

    // Responders. Scripted: the given buttons in order, then OK, or No where the box has no OK.
    [[nodiscard]] static TResponder Scripted(std::vector<int> Buttons);
    // The first push button of the box.
    [[nodiscard]] static TResponder FirstButton();

    // Sends the command of button Id to Dialog, as a click does.
    static void Press(HWND Dialog, int Id);
    // A child control by id, searched at any depth (file dialogs nest their controls).
    [[nodiscard]] static HWND FindControl(HWND Dialog, int Id);

private:
    void Run();
    void Handle(HWND Dialog);

    TResponder FResponder;
    TOptions FOptions;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<TShownBox> FBoxes;
    std::set<HWND> FHandled;
    std::thread FThread;
};

// For dialogs that fill in their controls after they show (the file dialogs).
inline const TBoxWatcher::TOptions SettledDialogs = [] {
    TBoxWatcher::TOptions options;
    options.Settle = std::chrono::milliseconds(100);
    return options;
}();

// Types Name into a file dialog's name box and presses its OK button.
void EnterFileName(HWND Dialog, const std::string& Name);

// Exactly one box was shown, with this caption and this text (static texts joined without separator).
[[nodiscard]] testing::AssertionResult OneBox(const std::vector<TShownBox>& Boxes, const std::string& Caption,
                                              const std::string& Text);
// Exactly one box was shown, with this caption, and Part is somewhere in its texts.
[[nodiscard]] testing::AssertionResult OneBoxContaining(const std::vector<TShownBox>& Boxes, const std::string& Caption,
                                                        const std::string& Part);
// Exactly Count boxes were shown, each with this caption and this text.
[[nodiscard]] testing::AssertionResult SameBoxes(const std::vector<TShownBox>& Boxes, size_t Count,
                                                 const std::string& Caption, const std::string& Text);
