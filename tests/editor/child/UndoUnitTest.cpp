#include "UndoUnit.h"

#include <gtest/gtest.h>

namespace {

TBitmap32 Solid(int w, int h, TColor32 c)
{
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
}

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
    const int expectedSlots[] = {4, 4, 4, 5, 6};
    for (int i = 1; i <= 5; ++i) {
        u.Push(Solid(3, 3, 100 + i));
        EXPECT_EQ(u.Pos(), i);
        EXPECT_EQ(u.Top(), i);
        EXPECT_EQ(u.SlotCount(), expectedSlots[i - 1]) << "after push " << i;
    }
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
    u.Push(Solid(2, 2, 5));
    u.SetBase(Solid(6, 1, 7));
    EXPECT_EQ(u.Pos(), 1);
    EXPECT_EQ(u.State(0).Width(), 6);
    u.Clear();
    EXPECT_EQ(u.Pos(), 0);
    EXPECT_EQ(u.Top(), 0);
    for (int i = 0; i < u.SlotCount(); ++i)
        EXPECT_TRUE(IsPlaceholder(u.State(i)));
}

TEST(UndoUnitTest, StatesAreCopiesOfTheImage)
{
    TUndoUnit u;
    TBitmap32 image = Solid(2, 2, 1);
    u.SetBase(image);
    image.Clear(2);
    u.Push(image);
    image.Clear(3);
    EXPECT_EQ(u.Undo().Pixel(1, 1), 1u);
    EXPECT_EQ(u.Redo().Pixel(1, 1), 2u);
}

}  // namespace
