// A shown main window whose Filters menu holds our test filter "Talvenor Invert", with the script
// the filter follows. Our own reference keeps the filter loaded between the editor's loads, so the
// script stays in force.
#pragma once

#include <windows.h>

#include <string>

#include "InvertScript.h"
#include "gr32/GR32.h"
#include "MainWindowFixture.h"

// What the test filter makes of Image: red, green and blue inverted, alpha kept.
[[nodiscard]] TBitmap32 Inverted(const TBitmap32& Image);

class InvertFilterTest : public EditorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder of the test filter.
    [[nodiscard]] static std::string PluginFolder();

    HMODULE Library = nullptr;
    TSetScriptProc SetScript = nullptr;
    TInvertScript Script;
};
