// Answers the message boxes that the code under test shows: a thread finds the top-level windows
// of class "#32770" of this process, records their caption and static texts, and presses a button.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TMessageBoxWatcher {
public:
    struct Box {
        std::string Caption;
        std::vector<std::string> Texts;
        // The texts are joined with no separator, so "a" and "b" read as "ab".
        [[nodiscard]] std::string Text() const
        {
            std::string all;
            for (const std::string& t : Texts)
                all += t;
            return all;
        }
    };

    // FThread is the last member declared, so every other member is constructed before Run starts
    // reading them.
    explicit TMessageBoxWatcher(int Button = IDOK) : FButton(Button), FThread([this] { Run(); }) {}
    ~TMessageBoxWatcher()
    {
        // Run checks FStop once per pass. The join can therefore wait for the current enumeration
        // plus one 20 ms sleep.
        FStop = true;
        FThread.join();
    }
    TMessageBoxWatcher(const TMessageBoxWatcher&) = delete;
    TMessageBoxWatcher& operator=(const TMessageBoxWatcher&) = delete;

    [[nodiscard]] std::vector<Box> Boxes()
    {
        // This returns a copy taken under the lock, because the watcher thread may push a box at
        // the same moment.
        std::lock_guard<std::mutex> lock(FMutex);
        return FBoxes;
    }

private:
    static BOOL CALLBACK CollectText(HWND Wnd, LPARAM Param)
    {
        char cls[32] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0) {
            char text[1024] = {};
            GetWindowTextA(Wnd, text, sizeof text);
            if (text[0])
                reinterpret_cast<Box*>(Param)->Texts.emplace_back(text);
        }
        return TRUE;
    }

    static BOOL CALLBACK Visit(HWND Wnd, LPARAM Param)
    {
        auto* self = reinterpret_cast<TMessageBoxWatcher*>(Param);
        DWORD pid = 0;
        GetWindowThreadProcessId(Wnd, &pid);
        // FSeen is used only on the watcher thread, so it needs no lock. A window already answered
        // is skipped on every later pass while it stays shown.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(Wnd) || self->FSeen.count(Wnd))
            return TRUE;
        char cls[32] = {};
        GetClassNameA(Wnd, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") != 0)
            return TRUE;
        self->FSeen.insert(Wnd);
        Box box;
        char caption[512] = {};
        GetWindowTextA(Wnd, caption, sizeof caption);
        box.Caption = caption;
        EnumChildWindows(Wnd, CollectText, reinterpret_cast<LPARAM>(&box));
        {
            std::lock_guard<std::mutex> lock(self->FMutex);
            self->FBoxes.push_back(box);
        }
        // The message is posted rather than sent, so the watcher never blocks on the box's thread.
        // The button id is the low word of WPARAM and the high word is 0.
        PostMessageA(Wnd, WM_COMMAND, static_cast<WPARAM>(self->FButton), 0);
        return TRUE;
    }

    void Run()
    {
        while (!FStop) {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int FButton;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<Box> FBoxes;
    std::set<HWND> FSeen;
    std::thread FThread;
};
