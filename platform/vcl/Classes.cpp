/*
 * Keeps the ownership tree, where an owner deletes the components it owns when it is destroyed and
 * a component leaves its owner's list on destruction, and turns key codes and shift states into
 * shortcut values and their display text.
 */
#include "vcl/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    // Owned components go last-made first; each may free others, which then leave this list.
    while (!FComponents.empty()) {
        // Popped and detached before delete, so the child's destructor does not search this list
        // while it is being emptied.
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        c->FOwner = nullptr;
        delete c;
    }
}

TComponent* TComponent::FindComponent(const std::string& AName) const
{
    // Searches only components owned directly and returns the first name match.
    for (TComponent* c : FComponents)
        if (c->Name == AName)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* C)
{
    C->FOwner = this;
    FComponents.push_back(C);
}

void TComponent::RemoveComponent(TComponent* C)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), C);
    if (it != FComponents.end())
        FComponents.erase(it);
    C->FOwner = nullptr;
}

TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    // The key code keeps its low byte and each held modifier adds its flag.
    TShortCut result = static_cast<TShortCut>(Key & 0xFF);
    if (Shift & ssShift)
        result |= scShift;
    if (Shift & ssCtrl)
        result |= scCtrl;
    if (Shift & ssAlt)
        result |= scAlt;
    return result;
}

static std::string KeyName(WORD key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F24)
        return std::string("F").append(std::to_string(key - VK_F1 + 1));
    switch (key) {
    case VK_TAB: return "Tab";
    case VK_ESCAPE: return "Esc";
    case VK_RETURN: return "Enter";
    case VK_SPACE: return "Space";
    case VK_BACK: return "BkSp";
    case VK_DELETE: return "Del";
    case VK_INSERT: return "Ins";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_MULTIPLY: return "Num *";
    case VK_DIVIDE: return "Num /";
    default: return "";
    }
}

std::string ShortCutToText(TShortCut Value)
{
    std::string name = KeyName(static_cast<WORD>(Value & 0xFF));
    // A key with no name gives empty text whatever its modifiers.
    if (name.empty())
        return "";
    std::string prefix;
    // Prefixes always come in Shift, Ctrl, Alt order: Ctrl+Shift with S reads Shift+Ctrl+S.
    if (Value & scShift)
        prefix += "Shift+";
    if (Value & scCtrl)
        prefix += "Ctrl+";
    if (Value & scAlt)
        prefix += "Alt+";
    prefix += name;
    return prefix;
}
