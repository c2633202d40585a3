// A main window made as the program makes it (with the progress window), image windows with
// images of the test's choosing, and small helpers for the message queue.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ChildUnit.h"
#include "MainUnit.h"
#include "VclTestSupport.h"

// An image whose pixels all differ: red = x * 16 + y, green = y * 8, blue = 200 - x, alpha
// cycling through 0x10 .. 0xFF.
[[nodiscard]] TBitmap32 PatternImage(int Width, int Height);
[[nodiscard]] bool SamePixels(const TBitmap32& A, const TBitmap32& B);

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new image window holding a copy of Image, as the open command leaves it.
    TChildForm* OpenImage(const TBitmap32& Image, const std::string& Caption = "test.png");
    TMainForm* Form = nullptr;
};
