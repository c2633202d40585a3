/*
 * Implements the watcher: a thread polls every 10 ms for visible top-level windows of this process
 * and hands each one not yet handled to Handle. A window qualifies by class "#32770" or, when a
 * caption is given, by that exact caption. Handle reads the box into a TShownBox, lists it under
 * FMutex, asks the responder for a button, posts it, and then may wait for the box to go. FHandled
 * is used only on the watcher thread, while FBoxes is shared with the test thread through FMutex.
 * Ready-made responders, a file-name helper and gtest assertions over the listed boxes complete
 * it.
 */
#include "BoxWatcher.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace {

std::string WindowText(HWND Wnd)
{
    // A text longer than 4095 characters is cut off at that length.
    char text[4096] = {};
    GetWindowTextA(Wnd, text, sizeof text);
    return text;
}

std::string ClassOf(HWND Wnd)
{
    char name[64] = {};
    GetClassNameA(Wnd, name, sizeof name);
    return name;
}

BOOL CALLBACK AddStaticText(HWND Child, LPARAM Param)
{
    if (lstrcmpiA(ClassOf(Child).c_str(), "Static") == 0) {
        std::string text = WindowText(Child);
        if (!text.empty())
            reinterpret_cast<TShownBox*>(Param)->Texts.push_back(std::move(text));
    }
    return TRUE;
}

struct TCandidates {
    const std::string* Caption;  // empty: the dialogs
    std::vector<HWND> Found;
};

BOOL CALLBACK AddCandidate(HWND Wnd, LPARAM Param)
{
    auto* candidates = reinterpret_cast<TCandidates*>(Param);
    DWORD pid = 0;
    GetWindowThreadProcessId(Wnd, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(Wnd))
        return TRUE;
    // An empty Caption option selects the standard dialogs by class. A non-empty one selects
    // windows of any class whose caption matches exactly.
    if (candidates->Caption->empty() ? ClassOf(Wnd) == "#32770" : WindowText(Wnd) == *candidates->Caption)
        candidates->Found.push_back(Wnd);
    return TRUE;
}

struct TSearch {
    int Id;
    HWND Found;
};

BOOL CALLBACK MatchId(HWND Child, LPARAM Param)
{
    auto* search = reinterpret_cast<TSearch*>(Param);
    if (GetDlgCtrlID(Child) != search->Id)
        return TRUE;
    search->Found = Child;
    // Returning FALSE stops the enumeration at the first match. EnumChildWindows also walks
    // grandchildren, which is why nested file-dialog controls are found.
    return FALSE;
}

BOOL CALLBACK FindPushButton(HWND Child, LPARAM Param)
{
    if (lstrcmpiA(ClassOf(Child).c_str(), "Button") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(Param) = Child;
    // The first child of class "Button" in enumeration order is taken, whatever its style.
    return FALSE;
}

std::string Quoted(const std::vector<TShownBox>& Boxes)
{
    std::string all;
    for (const TShownBox& box : Boxes)
        all += "\n  \"" + box.Caption + "\": \"" + box.Text() + "\"";
    return all;
}

}  // namespace

std::string TShownBox::Text(const char* Separator) const
{
    std::string all;
    for (const std::string& text : Texts) {
        // The separator goes only between texts: {"a","b"} with "\n" gives "a\nb".
        if (!all.empty())
            all += Separator;
        all += text;
    }
    return all;
}

// This delegates to the responder form with a responder that ignores the box and always returns
// Button.
TBoxWatcher::TBoxWatcher(int Button) : TBoxWatcher([Button](const TShownBox&) { return Button; }) {}

TBoxWatcher::TBoxWatcher(TResponder Responder) : TBoxWatcher(std::move(Responder), TOptions()) {}

TBoxWatcher::TBoxWatcher(TResponder Responder, TOptions Options)
    : FResponder(std::move(Responder)), FOptions(Options), FThread([this] { Run(); })
{
}

TBoxWatcher::~TBoxWatcher()
{
    FStop = true;
    FThread.join();
}

std::vector<TShownBox> TBoxWatcher::Boxes()
{
    std::lock_guard lock(FMutex);
    return FBoxes;
}

TBoxWatcher::TResponder TBoxWatcher::Scripted(std::vector<int> Buttons)
{
    // The queue is behind a shared_ptr, so copies of the returned std::function use one queue and
    // the script advances only once per box.
    auto script = std::make_shared<std::deque<int>>(Buttons.begin(), Buttons.end());
    return [script](const TShownBox& Box) {
        if (script->empty())
            return GetDlgItem(Box.Wnd, IDOK) != nullptr ? IDOK : IDNO;
        const int button = script->front();
        script->pop_front();
        return button;
    };
}

TBoxWatcher::TResponder TBoxWatcher::FirstButton()
{
    return [](const TShownBox& Box) {
        HWND button = nullptr;
        EnumChildWindows(Box.Wnd, FindPushButton, reinterpret_cast<LPARAM>(&button));
        // When the box has no button, IDOK is the fallback.
        return button ? GetDlgCtrlID(button) : IDOK;
    };
}

void TBoxWatcher::Press(HWND Dialog, int Id)
{
    // BN_CLICKED in the high word makes the command look like the one a button click sends.
    PostMessageA(Dialog, WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), 0);
}

HWND TBoxWatcher::FindControl(HWND Dialog, int Id)
{
    TSearch search{Id, nullptr};
    EnumChildWindows(Dialog, MatchId, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

void TBoxWatcher::Run()
{
    while (!FStop) {
        TCandidates candidates{&FOptions.Caption, {}};
        EnumWindows(AddCandidate, reinterpret_cast<LPARAM>(&candidates));
        for (HWND dialog : candidates.Found)
            if (!FStop)
                Handle(dialog);
        // Forget windows that are gone, so that a reused handle is a new box.
        for (auto it = FHandled.begin(); it != FHandled.end();)
            it = IsWindow(*it) ? std::next(it) : FHandled.erase(it);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TBoxWatcher::Handle(HWND Dialog)
{
    if (FHandled.count(Dialog))
        return;
    // This check comes before the insert into FHandled. Such a dialog is therefore looked at again
    // on every pass and would be handled once the control is gone.
    if (FOptions.IgnoreWithControl != 0 && GetDlgItem(Dialog, FOptions.IgnoreWithControl) != nullptr)
        return;
    FHandled.insert(Dialog);
    if (FOptions.Settle.count() > 0)
        std::this_thread::sleep_for(FOptions.Settle);
    // The box's own thread runs its modal loop, so its texts can be asked for.
    TShownBox box;
    box.Wnd = Dialog;
    box.Owner = GetWindow(Dialog, GW_OWNER);
    box.Caption = WindowText(Dialog);
    EnumChildWindows(Dialog, AddStaticText, reinterpret_cast<LPARAM>(&box));
    // Listed before the responder acts, so that a test which sees the box gone also sees it listed.
    size_t index = 0;
    {
        std::lock_guard lock(FMutex);
        index = FBoxes.size();
        FBoxes.push_back(box);
    }
    // With no responder the answer is 0, and nothing is pressed.
    const int answer = FResponder ? FResponder(box) : 0;
    {
        std::lock_guard lock(FMutex);
        // The answer is written under the lock, because Boxes may be copying FBoxes at the same
        // time.
        FBoxes[index].Answer = answer;
    }
    if (answer != 0)
        Press(Dialog, answer);
    if (FOptions.CloseAfter.count() > 0) {
        // The CloseAfter period is counted from after the button was pressed.
        const auto deadline = std::chrono::steady_clock::now() + FOptions.CloseAfter;
        while (IsWindowVisible(Dialog) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (IsWindowVisible(Dialog))
            PostMessageA(Dialog, WM_CLOSE, 0, 0);
    }
    if (FOptions.AwaitClose) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // This waits for the window to be destroyed, not only hidden, and gives up after ten
        // seconds.
        while (IsWindow(Dialog) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void EnterFileName(HWND Dialog, const std::string& Name)
{
    constexpr int NameCombo = 0x47C;  // cmb13: the name box of the newer file dialogs
    constexpr int NameEdit = 0x480;   // edt1: the older ones'
    HWND edit = TBoxWatcher::FindControl(Dialog, NameCombo);
    if (!edit)
        edit = TBoxWatcher::FindControl(Dialog, NameEdit);
    // SendMessageA returns only after the dialog has taken the text, so the name is in place
    // before the OK command is posted.
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Name.c_str()));
    TBoxWatcher::Press(Dialog, IDOK);
}

testing::AssertionResult SameBoxes(const std::vector<TShownBox>& Boxes, size_t Count, const std::string& Caption,
                                   const std::string& Text)
{
    // all_of is true on an empty list, so a Count of 0 with no boxes passes.
    const bool alike = std::all_of(Boxes.begin(), Boxes.end(),
                                   [&](const TShownBox& box) { return box.Caption == Caption && box.Text() == Text; });
    if (Boxes.size() == Count && alike)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected " << Count << " box(es) \"" << Caption << "\": \"" << Text
                                       << "\", saw " << Boxes.size() << ":" << Quoted(Boxes);
}

testing::AssertionResult OneBox(const std::vector<TShownBox>& Boxes, const std::string& Caption,
                                const std::string& Text)
{
    return SameBoxes(Boxes, 1, Caption, Text);
}

testing::AssertionResult OneBoxContaining(const std::vector<TShownBox>& Boxes, const std::string& Caption,
                                          const std::string& Part)
{
    // The texts are joined with "\n", so Part matches across two static texts only if it includes
    // that newline.
    if (Boxes.size() == 1 && Boxes[0].Caption == Caption && Boxes[0].Text("\n").find(Part) != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected one box \"" << Caption << "\" saying \"" << Part << "\", saw "
                                       << Boxes.size() << ":" << Quoted(Boxes);
}
