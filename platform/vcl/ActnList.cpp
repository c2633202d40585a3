#include "vcl/ActnList.h"

#include <algorithm>

TAction::TAction(TComponent* AOwner) : TComponent(AOwner) {}

TAction::~TAction()
{
    SetActionList(nullptr);
}

void TAction::SetActionList(TActionList* List)
{
    if (FActionList) {
        auto& v = FActionList->FActions;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    FActionList = List;
    if (List)
        List->FActions.push_back(this);
}

bool TAction::Execute()
{
    if (!FEnabled || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

int TAction::AddClient(std::function<void()> Changed)
{
    const int id = FNextClient++;
    FClients.emplace(id, std::move(Changed));
    return id;
}

void TAction::RemoveClient(int Id)
{
    FClients.erase(Id);
}

void TAction::Changed()
{
    // A client may remove itself while it is told; walk a copy.
    auto clients = FClients;
    for (auto& [id, fn] : clients)
        if (fn)
            fn();
}

TActionList::~TActionList()
{
    for (TAction* a : std::vector<TAction*>(FActions))
        a->FActionList = nullptr;
}

bool TActionList::IsShortCut(TShortCut Key)
{
    if (Key == 0)
        return false;
    for (TAction* a : FActions) {
        if (a->ShortCut() == Key) {
            // An action whose shortcut matches takes the key even when it has nothing to run.
            a->Execute();
            return a->Enabled();
        }
    }
    return false;
}
