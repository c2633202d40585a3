// Fixtures of the help-command tests: the maker's key under HKEY_CURRENT_USER made and removed by
// each test, and an actor on a top-level window of this process once it shows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "BoxWatcher.h"
#include "RegistrySandbox.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The maker's key "SOFTWARE\Talvenor" under HKEY_CURRENT_USER for one test: the test starts only when
// the key is absent, and the whole key goes at the end, with what the code under test wrote into it.
class TMakerKeySandbox : public TRegistrySandbox {
public:
    static constexpr const char* Root = "HKCU\\SOFTWARE\\Talvenor";

    [[nodiscard]] static bool MakerKeyAbsent() { return !KeyExists(Root); }
    TMakerKeySandbox() { Claim(Root); }

    static std::string Path(const std::string& Relative) { return std::string(Root) + "\\" + Relative; }
};

// Acts on a visible top-level window of this process with the given caption once it shows, through
// the kit's watcher, and then makes sure the window does not stay up, so that a test cannot hang.
class TWindowActor {
public:
    using TAction = std::function<void(HWND)>;
    TWindowActor(const std::string& Caption, TAction Action)
        : FWatcher(
              [Action = std::move(Action)](const TShownBox& Box) {
                  Action(Box.Wnd);
                  return 0;
              },
              Options(Caption))
    {
    }

    [[nodiscard]] bool Found() { return !FWatcher.Boxes().empty(); }
    // The windows acted on, with their captions and static texts as they were before the action.
    [[nodiscard]] std::vector<TShownBox> Boxes() { return FWatcher.Boxes(); }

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
    static TBoxWatcher::TOptions Options(const std::string& Caption)
    {
        TBoxWatcher::TOptions options;
        options.Settle = std::chrono::milliseconds(50);
        options.Caption = Caption;
        options.CloseAfter = std::chrono::seconds(2);
        return options;
    }

    TBoxWatcher FWatcher;
};
