// Answers the dialogs and message boxes that the code under test opens on the test's own thread:
// a watcher thread polls for top-level dialog windows (class "#32770") of this process, records
// their caption and static texts, and lets a test-supplied responder act on each new one (for
// example post WM_COMMAND with a button id).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct TSeenDialog {
    HWND Wnd = nullptr;
    std::string Caption;
    std::vector<std::string> Texts;  // static controls, in window order

    [[nodiscard]] std::string AllText() const
    {
        std::string all;
        for (const auto& t : Texts)
            all += t + "\n";
        return all;
    }
};

inline std::string WindowText(HWND wnd)
{
    char buffer[1024] = {};
    GetWindowTextA(wnd, buffer, sizeof buffer);
    return buffer;
}

inline std::string ClassOf(HWND wnd)
{
    char buffer[64] = {};
    GetClassNameA(wnd, buffer, sizeof buffer);
    return buffer;
}

class TDialogWatcher {
public:
    // The responder runs on the watcher thread once per new dialog.
    using TResponder = std::function<void(const TSeenDialog&)>;

    explicit TDialogWatcher(TResponder responder) : FResponder(std::move(responder))
    {
        FThread = std::thread([this] { Run(); });
    }
    TDialogWatcher(const TDialogWatcher&) = delete;
    TDialogWatcher& operator=(const TDialogWatcher&) = delete;
    ~TDialogWatcher()
    {
        FStop = true;
        FThread.join();
    }

    [[nodiscard]] std::vector<TSeenDialog> Seen()
    {
        std::lock_guard lock(FMutex);
        return FSeen;
    }

    // Button ids of the standard boxes.
    static void Press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // A child control by id, searched at any depth (file dialogs nest their controls).
    static HWND FindControl(HWND dialog, int id)
    {
        TSearch search{id, nullptr};
        EnumChildWindows(dialog, MatchId, reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }

private:
    void Run()
    {
        while (!FStop) {
            for (HWND wnd : DialogsOfProcess()) {
                if (FHandled.count(wnd))
                    continue;
                FHandled.insert(wnd);
                // Give the dialog a moment to finish its initialisation.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                TSeenDialog seen = Describe(wnd);
                {
                    std::lock_guard lock(FMutex);
                    FSeen.push_back(seen);
                }
                if (FResponder)
                    FResponder(seen);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static std::vector<HWND> DialogsOfProcess()
    {
        std::vector<HWND> found;
        EnumWindows(AddDialog, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    static TSeenDialog Describe(HWND wnd)
    {
        TSeenDialog seen;
        seen.Wnd = wnd;
        seen.Caption = WindowText(wnd);
        EnumChildWindows(wnd, AddStaticText, reinterpret_cast<LPARAM>(&seen));
        return seen;
    }

    struct TSearch {
        int Id;
        HWND Found;
    };
    static BOOL CALLBACK MatchId(HWND child, LPARAM p)
    {
        auto* s = reinterpret_cast<TSearch*>(p);
        if (GetDlgCtrlID(child) != s->Id)
            return TRUE;
        s->Found = child;
        return FALSE;
    }
    static BOOL CALLBACK AddDialog(HWND wnd, LPARAM p)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(wnd) && ClassOf(wnd) == "#32770")
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(wnd);
        return TRUE;
    }
    static BOOL CALLBACK AddStaticText(HWND child, LPARAM p)
    {
        if (ClassOf(child) == "Static") {
            const std::string text = WindowText(child);
            if (!text.empty())
                reinterpret_cast<TSeenDialog*>(p)->Texts.push_back(text);
        }
        return TRUE;
    }

    TResponder FResponder;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FMutex;
    std::vector<TSeenDialog> FSeen;
    std::set<HWND> FHandled;
};
