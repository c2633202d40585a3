// The editor's main window made as the program makes it, one per test, and image windows with
// images of the test's choosing.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ChildUnit.h"
#include "MainUnit.h"
#include "VclTestSupport.h"

// A main window for one test (not yet shown), freed at the end with the messages it left.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TMainForm* Form = nullptr;
};

// A shown main window with the progress window, as the filter commands need them.
class EditorTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new image window holding a copy of Image, as the open command leaves it.
    TChildForm* OpenImage(const TBitmap32& Image, const std::string& Caption = "test.png");
};

// A drop handle as the shell makes it for Names (a WM_DROPFILES message hands it over).
[[nodiscard]] HGLOBAL MakeDrop(const std::vector<std::string>& Names);
