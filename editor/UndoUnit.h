// The undo history of one image window: full snapshots of the image, one per slot. Slot 0 holds
// the base state (the image as opened or pasted); every change pushes a new state after the
// current one and drops what Redo could still have reached.
#pragma once

#include "gr32/GR32.h"

#include <memory>
#include <vector>

class TUndoUnit {
public:
    // Four slots, all placeholders; position and top 0.
    TUndoUnit();
    TUndoUnit(const TUndoUnit&) = delete;
    TUndoUnit& operator=(const TUndoUnit&) = delete;
    // Frees every snapshot slot by slot; a failure is reported and the loop goes on.
    ~TUndoUnit();

    // Stores a copy of Image as the new current state. Strongly exception-safe: when the copy
    // cannot be made (out of memory) the history is unchanged.
    void Push(const TBitmap32& Image);
    // Push, with the copy made in Spare's pixel storage when that is large enough, so that no memory
    // is touched for the first time. Spare's pixels are taken only when the push succeeds: on a
    // failure Spare still holds them, unchanged.
    void Push(const TBitmap32& Image, TBitmap32& Spare);
    // Slot 0 becomes a copy of Image; position and top stay.
    void SetBase(const TBitmap32& Image);
    // Steps back (callers test CanUndo first); the state stays owned by the history.
    const TBitmap32& Undo();
    // Steps forward (callers test CanRedo first).
    const TBitmap32& Redo();
    // The states that Undo and Redo would return, without moving: a caller copies one first and
    // moves only once the copy has been made.
    [[nodiscard]] const TBitmap32& UndoState() const { return *FStates.at(static_cast<size_t>(FPos) - 1); }
    [[nodiscard]] const TBitmap32& RedoState() const { return *FStates.at(static_cast<size_t>(FPos) + 1); }
    [[nodiscard]] const TBitmap32& Current() const { return *FStates.at(static_cast<size_t>(FPos)); }
    [[nodiscard]] bool CanUndo() const { return FPos >= 1; }
    [[nodiscard]] bool CanRedo() const { return FPos < FTop; }
    // Every slot back to a placeholder, position and top to 0.
    void Clear();

    // For inspection.
    [[nodiscard]] int Pos() const { return FPos; }
    [[nodiscard]] int Top() const { return FTop; }
    [[nodiscard]] int SlotCount() const { return static_cast<int>(FStates.size()); }
    [[nodiscard]] const TBitmap32& State(int Index) const { return *FStates.at(static_cast<size_t>(Index)); }
    // A slot that holds no state holds a 10 x 10 placeholder.
    static constexpr int PlaceholderSize = 10;

private:
    [[nodiscard]] static std::unique_ptr<TBitmap32> NewPlaceholder();
    // Both Push: Copy makes the new state once everything else that can fail has been had.
    template <class F>
    void PushMade(F&& Copy);

    int FPos = 0;
    int FTop = 0;
    std::vector<std::unique_ptr<TBitmap32>> FStates;
};
