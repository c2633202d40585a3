#include "UndoUnit.h"

#include "sysutils/SysUtils.h"

#include <windows.h>

#include <new>

namespace {
constexpr int InitialSlots = 4;
}

std::unique_ptr<TBitmap32> TUndoUnit::NewPlaceholder()
{
    return std::make_unique<TBitmap32>(PlaceholderSize, PlaceholderSize);
}

TUndoUnit::TUndoUnit()
{
    FStates.reserve(InitialSlots);
    for (int i = 0; i < InitialSlots; ++i)
        FStates.push_back(NewPlaceholder());
}

TUndoUnit::~TUndoUnit()
{
    for (size_t i = 0; i < FStates.size(); ++i) {
        try {
            FStates[i].reset();
        } catch (const std::exception& e) {
            const std::string where = Format("Exception in TUndoUnit.Destroy, i:= %d", static_cast<int>(i));
            MessageBoxA(nullptr, where.c_str(), "", MB_OK);
            MessageBoxA(nullptr, e.what(), "", MB_OK);
        }
    }
}

void TUndoUnit::Push(const TBitmap32& Image)
{
    // Everything that can fail happens before the history changes.
    std::unique_ptr<TBitmap32> copy;
    try {
        copy = std::make_unique<TBitmap32>(Image);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    const size_t pos = static_cast<size_t>(FPos) + 1;
    if (pos >= FStates.size())
        FStates.emplace_back();  // grows by exactly one slot
    FStates[pos] = std::move(copy);
    FPos = static_cast<int>(pos);
    FTop = FPos;
    // States above the top can no longer be reached by Redo.
    for (size_t i = pos + 1; i < FStates.size(); ++i)
        FStates[i] = NewPlaceholder();
}

void TUndoUnit::SetBase(const TBitmap32& Image)
{
    FStates[0] = std::make_unique<TBitmap32>(Image);
}

const TBitmap32& TUndoUnit::Undo()
{
    --FPos;
    return *FStates.at(static_cast<size_t>(FPos));
}

const TBitmap32& TUndoUnit::Redo()
{
    ++FPos;
    return *FStates.at(static_cast<size_t>(FPos));
}

void TUndoUnit::Clear()
{
    for (auto& slot : FStates)
        slot = NewPlaceholder();
    FPos = 0;
    FTop = 0;
}
