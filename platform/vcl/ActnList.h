// Actions: a command with caption, category, hint, shortcut and enabled state, shared by the
// buttons and menu items linked to it. The form's message loop runs an action's shortcut.
#pragma once

#include "vcl/Classes.h"

#include <map>

class TActionList;

class TAction : public TComponent {
public:
    explicit TAction(TComponent* AOwner);
    ~TAction() override;

    [[nodiscard]] const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v)
    {
        FCaption = v;
        Changed();
    }
    std::string Category;
    [[nodiscard]] const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& v)
    {
        FHint = v;
        Changed();
    }
    [[nodiscard]] TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut v)
    {
        FShortCut = v;
        Changed();
    }
    [[nodiscard]] bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v)
    {
        FEnabled = v;
        Changed();
    }
    int ImageIndex = -1;

    [[nodiscard]] TActionList* ActionList() const { return FActionList; }
    void SetActionList(TActionList* List);

    TNotifyEvent OnExecute;
    // Runs OnExecute when the action is enabled and has one; true when it ran.
    bool Execute();

    // Linked controls hear of every change.
    int AddClient(std::function<void()> Changed);
    void RemoveClient(int Id);

private:
    friend class TActionList;
    void Changed();
    std::string FCaption;
    std::string FHint;
    TShortCut FShortCut = 0;
    bool FEnabled = true;
    TActionList* FActionList = nullptr;
    std::map<int, std::function<void()>> FClients;
    int FNextClient = 1;
};

// Stand-ins of the class library's standard edit actions; they behave as plain actions here.
class TEditPaste : public TAction {
public:
    using TAction::TAction;
};
class TEditUndo : public TAction {
public:
    using TAction::TAction;
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* AOwner) : TComponent(AOwner) {}
    ~TActionList() override;
    [[nodiscard]] int ActionCount() const { return static_cast<int>(FActions.size()); }
    [[nodiscard]] TAction* Actions(int Index) const { return FActions.at(static_cast<size_t>(Index)); }
    // Runs the enabled action with this shortcut; true when one ran.
    bool IsShortCut(TShortCut Key);
private:
    friend class TAction;
    std::vector<TAction*> FActions;
};
