// Fixtures of the help-command tests: the maker's key under HKEY_CURRENT_USER made and removed by
// each test, and a thread that acts on a top-level window of this process once it shows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "RegistrySandbox.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// The maker's key "SOFTWARE\Talvenor" under HKEY_CURRENT_USER for one test: the test starts only when
// the key is absent, and the whole key goes at the end, with what the code under test wrote into it.
class TMakerKeySandbox : public TRegistrySandbox {
public:
    static constexpr const char* Root = "HKCU\\SOFTWARE\\Talvenor";

    [[nodiscard]] static bool MakerKeyAbsent() { return !KeyExists(Root); }
    TMakerKeySandbox() { Claim(Root); }

    static std::string Path(const std::string& Relative) { return std::string(Root) + "\\" + Relative; }
};

// Waits on its own thread for a visible top-level window of this process with the given caption,
// runs Action on it, and then makes sure the window does not stay up, so a test cannot hang.
class TWindowActor {
public:
    using TAction = std::function<void(HWND)>;
    TWindowActor(std::string Caption, TAction Action)
        : FCaption(std::move(Caption)), FAction(std::move(Action)), FThread([this] { Run(); })
    {
    }
    ~TWindowActor()
    {
        FStop = true;
        FThread.join();
    }
    TWindowActor(const TWindowActor&) = delete;
    TWindowActor& operator=(const TWindowActor&) = delete;

    [[nodiscard]] bool Found() const { return FFound; }

    static void Pause(int Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }
    static void PostKey(HWND Wnd, WORD Key)
    {
        PostMessageA(Wnd, WM_KEYDOWN, Key, 1);
        PostMessageA(Wnd, WM_KEYUP, Key, static_cast<LPARAM>(0xC0000001u));
    }
    static void PostClick(HWND Wnd, int X, int Y)
    {
        const LPARAM at = MAKELPARAM(X, Y);
        PostMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(Wnd, WM_LBUTTONUP, 0, at);
    }
    // The first child window of class Static, or null.
    static HWND FirstStatic(HWND Wnd) { return FindWindowExA(Wnd, nullptr, "Static", nullptr); }
    static std::string TextOf(HWND Wnd)
    {
        char text[2048] = {};
        GetWindowTextA(Wnd, text, sizeof text);
        return text;
    }

private:
    struct Search {
        const std::string* Caption;
        HWND Found;
    };
    static BOOL CALLBACK Visit(HWND Wnd, LPARAM Param)
    {
        auto* s = static_cast<Search*>(reinterpret_cast<void*>(Param));
        DWORD pid = 0;
        GetWindowThreadProcessId(Wnd, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(Wnd) && TextOf(Wnd) == *s->Caption) {
            s->Found = Wnd;
            return FALSE;
        }
        return TRUE;
    }
    void Run()
    {
        Search s{&FCaption, nullptr};
        for (int i = 0; i < 500 && !FStop && !s.Found; ++i) {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
            if (!s.Found)
                Pause(10);
        }
        if (!s.Found)
            return;
        FFound = true;
        Pause(50);
        FAction(s.Found);
        for (int i = 0; i < 100 && IsWindow(s.Found) && IsWindowVisible(s.Found); ++i)
            Pause(20);
        if (IsWindow(s.Found) && IsWindowVisible(s.Found))
            PostMessageA(s.Found, WM_CLOSE, 0, 0);
    }

    std::string FCaption;
    TAction FAction;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FFound{false};
    std::thread FThread;
};
