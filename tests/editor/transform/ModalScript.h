// Drives a modal dialog from inside its own message loop, as a user would: each step runs on a
// turn of the loop (a thread timer), one after the other, once the loop is running.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TEdit;
class TControl;

class TModalScript {
public:
    using TStep = std::function<void()>;
    explicit TModalScript(std::vector<TStep> Steps);
    ~TModalScript();
    TModalScript(const TModalScript&) = delete;
    TModalScript& operator=(const TModalScript&) = delete;
    [[nodiscard]] bool Finished() const { return FNext >= FSteps.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::vector<TStep> FSteps;
    size_t FNext = 0;
    UINT_PTR FTimer = 0;
};

// Replaces the whole text of an edit by typing Text into it, key by key (each key passes the
// edit's key filter).
void TypeInto(TEdit* Edit, const std::string& Text);
// A click of a button or radio button.
void ClickOn(TControl* Control);
// The text the window shows now.
[[nodiscard]] std::string WindowText(TControl* Control);
