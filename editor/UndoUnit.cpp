#include "UndoUnit.h"

#include "sysutils/SysUtils.h"
#include "vcl/Dialogs.h"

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
            ModalMessageBox(nullptr, where.c_str(), "", MB_OK);
            ModalMessageBox(nullptr, e.what(), "", MB_OK);
        }
    }
}

template <class F>
void TUndoUnit::PushMade(F&& Copy)
{
    // Everything that can fail happens before the history changes: the room for one more slot, the
    // placeholders for the states above the new one, which Redo can no longer reach (the slots above
    // the top hold placeholders already), and last the copy.
    const size_t pos = static_cast<size_t>(FPos) + 1;
    std::unique_ptr<TBitmap32> copy;
    std::vector<std::unique_ptr<TBitmap32>> placeholders;
    try {
        if (pos >= FStates.size())
            FStates.reserve(pos + 1);
        for (size_t i = pos + 1; i <= static_cast<size_t>(FTop); ++i)
            placeholders.push_back(NewPlaceholder());
        copy = Copy();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    if (pos >= FStates.size())
        FStates.emplace_back();  // grows by exactly one slot, into the room reserved above
    FStates[pos] = std::move(copy);
    for (size_t i = 0; i < placeholders.size(); ++i)
        FStates[pos + 1 + i] = std::move(placeholders[i]);
    FPos = static_cast<int>(pos);
    FTop = FPos;
}

void TUndoUnit::Push(const TBitmap32& Image)
{
    PushMade([&] { return std::make_unique<TBitmap32>(Image); });
}

void TUndoUnit::Push(const TBitmap32& Image, TBitmap32& Spare)
{
    PushMade([&] {
        auto copy = std::make_unique<TBitmap32>();
        copy->SwapPixels(Spare);
        try {
            copy->Assign(Image);  // when it must allocate and cannot, the pixels are kept
        } catch (...) {
            copy->SwapPixels(Spare);
            throw;
        }
        return copy;
    });
}

void TUndoUnit::SetBase(const TBitmap32& Image)
{
    try {
        FStates[0] = std::make_unique<TBitmap32>(Image);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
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
    std::vector<std::unique_ptr<TBitmap32>> placeholders;
    try {
        placeholders.reserve(FStates.size());
        for (size_t i = 0; i < FStates.size(); ++i)
            placeholders.push_back(NewPlaceholder());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    FStates.swap(placeholders);
    FPos = 0;
    FTop = 0;
}
