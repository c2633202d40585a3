/*
 * Tests that Format builds a result over 5000 characters, the fixed messages of three error types,
 * and IntersectRect on touching and overlapping rectangles.
 */
#include "sysutils/SysUtils.h"
#include "sysutils/Types.h"

#include <gtest/gtest.h>

TEST(SysUtils, FormatGrowsPastAnyFixedBuffer)
{
    const std::string longText(5000, 'x');
    EXPECT_EQ(Format("List index out of bounds (%d)", -1), "List index out of bounds (-1)");
    EXPECT_EQ(Format("%s!", longText.c_str()).size(), 5001u);
}

TEST(SysUtils, ErrorsCarryTheirFixedMessages)
{
    EXPECT_STREQ(ERangeError().what(), "Range check error");
    EXPECT_STREQ(EIntOverflow().what(), "Integer overflow");
    EXPECT_STREQ(EOutOfMemory().what(), "Out of memory");
}

TEST(Types, IntersectRectOfDisjointRectanglesIsEmpty)
{
    TRect out;
    EXPECT_FALSE(IntersectRect(out, Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
    EXPECT_TRUE(out.IsEmpty());
    // Traced: left max(0,5)=5, top max(0,-5)=0, right min(10,20)=10, bottom min(10,5)=5.
    EXPECT_TRUE(IntersectRect(out, Rect(0, 0, 10, 10), Rect(5, -5, 20, 5)));
    EXPECT_EQ(out, Rect(5, 0, 10, 5));
}
