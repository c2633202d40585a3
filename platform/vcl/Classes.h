// Component model of our class-library layer: objects, components with owners, events, shortcuts.
//
// An owner frees what it owns: a component created with an owner is deleted by that owner's destructor
// (last created first); deleting a component yourself first removes it from its owner.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sysutils/SysUtils.h"
#include "win32/Input.h"

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// Keyboard shortcut: virtual key in the low byte plus modifier bits.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

[[nodiscard]] TShortCut ShortCut(WORD Key, TShiftState Shift);
[[nodiscard]] std::string ShortCutToText(TShortCut Value);

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    [[nodiscard]] TComponent* Owner() const { return FOwner; }
    [[nodiscard]] int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    [[nodiscard]] TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
    [[nodiscard]] TComponent* FindComponent(const std::string& AName) const;
    // Frees every owned component now (last made first).
    void DestroyComponents();

    std::string Name;
    int Tag = 0;

private:
    void InsertComponent(TComponent* C);
    void RemoveComponent(TComponent* C);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
};
