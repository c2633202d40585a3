/*
 * These tests check TUndoUnit, a history of bitmap states where Pos is the current state and Top
 * is the last state Redo can reach. Slot 0 holds the base set by SetBase. Each Push stores a copy
 * at Pos + 1 and makes that Top. The unit starts with four placeholder slots and adds one slot per
 * state beyond them. Undo and Redo return the state they move to. A Push after Undo releases the
 * states above it back to placeholders. Clear releases every slot and returns both positions to
 * zero.
 */
#include "UndoUnit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TBitmap32 Solid(int w, int h, TColor32 c)
{
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
}

// Slots are told apart only by their dimensions, so a released or unused slot is recognised by
// being PlaceholderSize on both sides.
bool IsPlaceholder(const TBitmap32& b)
{
    return b.Width() == TUndoUnit::PlaceholderSize && b.Height() == TUndoUnit::PlaceholderSize;
}

TEST(UndoUnitTest, StartsWithFourPlaceholdersAtTheBase)
{
    TUndoUnit u;
    EXPECT_EQ(u.SlotCount(), 4);
    EXPECT_EQ(u.Pos(), 0);
    EXPECT_EQ(u.Top(), 0);
    EXPECT_FALSE(u.CanUndo());
    EXPECT_FALSE(u.CanRedo());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsPlaceholder(u.State(i)));
}

TEST(UndoUnitTest, FiveChangesGrowTheHistoryByOneSlotEach)
{
    TUndoUnit u;
    u.SetBase(Solid(3, 3, 100));
    // The slot count is Top + 1 once that exceeds four. Push 4 makes Top 4 and so needs a fifth
    // slot.
    const int expectedSlots[] = {4, 4, 4, 5, 6};
    for (int i = 1; i <= 5; ++i) {
        u.Push(Solid(3, 3, 100 + i));
        EXPECT_EQ(u.Pos(), i);
        EXPECT_EQ(u.Top(), i);
        EXPECT_EQ(u.SlotCount(), expectedSlots[i - 1]) << "after push " << i;
    }
    // Undo returns the state it moves back to. From Pos 5 the first call yields colour 104 and the
    // fifth yields the base, 100.
    for (int i = 4; i >= 0; --i)
        EXPECT_EQ(u.Undo().Pixel(0, 0), 100u + i);
    EXPECT_FALSE(u.CanUndo());
    EXPECT_TRUE(u.CanRedo());
    EXPECT_EQ(u.Redo().Pixel(0, 0), 101u);
}

TEST(UndoUnitTest, PushAfterUndoDropsWhatRedoCouldReach)
{
    TUndoUnit u;
    u.SetBase(Solid(2, 2, 1));
    u.Push(Solid(2, 2, 2));
    u.Push(Solid(4, 4, 3));
    u.Undo();
    u.Undo();
    // Pos is 0 here, so the new state goes to slot 1. The 4 x 4 state that was at slot 2 is
    // released.
    u.Push(Solid(2, 2, 9));
    EXPECT_EQ(u.Pos(), 1);
    EXPECT_EQ(u.Top(), 1);
    EXPECT_FALSE(u.CanRedo());
    EXPECT_TRUE(IsPlaceholder(u.State(2))) << "released state still held";
    EXPECT_EQ(u.Undo().Pixel(0, 0), 1u);
}

TEST(UndoUnitTest, SetBaseKeepsThePositionAndClearResets)
{
    TUndoUnit u;
    // With no base set yet, the first push lands at Pos 1 above a placeholder base.
    u.Push(Solid(2, 2, 5));
    u.SetBase(Solid(6, 1, 7));
    EXPECT_EQ(u.Pos(), 1);
    EXPECT_EQ(u.State(0).Width(), 6);
    u.Clear();
    EXPECT_EQ(u.Pos(), 0);
    EXPECT_EQ(u.Top(), 0);
    // After Clear, slot 0 is a placeholder too, including the base set just before.
    for (int i = 0; i < u.SlotCount(); ++i)
        EXPECT_TRUE(IsPlaceholder(u.State(i)));
}

TEST(UndoUnitTest, StatesAreCopiesOfTheImage)
{
    TUndoUnit u;
    TBitmap32 image = Solid(2, 2, 1);
    u.SetBase(image);
    // Recolouring the source after SetBase and after Push must not reach the stored states.
    image.Clear(2);
    u.Push(image);
    image.Clear(3);
    EXPECT_EQ(u.Undo().Pixel(1, 1), 1u);
    EXPECT_EQ(u.Redo().Pixel(1, 1), 2u);
}

// A push with a spare bitmap makes its copy in the spare's storage when that is large enough, so
// that no new memory is touched, and in new storage otherwise; the spare is left empty either way.
TEST(UndoUnitTest, PushWithASpareCopiesIntoTheSparesStorageWhenItIsLargeEnough)
{
    struct TCase {
        int SpareWidth;
        int SpareHeight;
        bool Reused;
    };
    // 3 x 4 matches the image, 4 x 3 has the same 12 pixels in another shape, and 6 x 6 has more.
    // 2 x 2 holds only 4 pixels, so it needs new storage.
    const TCase cases[] = {{3, 4, true}, {4, 3, true}, {6, 6, true}, {2, 2, false}};
    TBitmap32 image(3, 4);
    for (int i = 0; i < 12; ++i)
        image.Bits()[i] = 0xFF000000u + static_cast<TColor32>(i);
    for (const TCase& c : cases) {
        TUndoUnit u;
        u.SetBase(Solid(1, 1, 1));
        TBitmap32 spare = Solid(c.SpareWidth, c.SpareHeight, 7);
        const TColor32* storage = spare.Bits();
        u.Push(image, spare);
        const TBitmap32& state = u.Current();
        EXPECT_EQ(u.Pos(), 1);
        EXPECT_EQ(state.Width(), 3);
        EXPECT_EQ(state.Height(), 4);
        EXPECT_TRUE(std::equal(image.Bits(), image.Bits() + 12, state.Bits())) << c.SpareWidth << "x" << c.SpareHeight;
        // Comparing the state's data pointer with the spare's old one tells reuse from fresh
        // storage.
        EXPECT_EQ(state.Bits() == storage, c.Reused) << c.SpareWidth << "x" << c.SpareHeight;
        EXPECT_TRUE(spare.Empty());
    }
}

}  // namespace
