// Shared fixtures of the main-window tests: temporary folders, plug-in files made from our test
// plug-in with property lists of the test's choosing, the key state, the main window itself.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "KeysDown.h"
#include "TempFolder.h"
#include "MainUnit.h"
#include "MainWindowFixture.h"
#include "VclTestSupport.h"

#include <ostream>

inline void PrintTo(const TRect& R, std::ostream* Out)
{
    *Out << "{" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << "}";
}

struct TPiplRecord {
    std::string Name;
    std::string Category;
};

// The property list of one filter plug-in ("kind" 8BFM, "name", "catg").
[[nodiscard]] std::vector<unsigned char> MakePipl(const TPiplRecord& Record);

// Our built test plug-in (one record: "Talvenor Test" in category "Talvenor").
[[nodiscard]] std::string TestPluginFile();

// Writes a plug-in library at Path whose only resources are one "PIPL" per record, in order.
void MakePlugin(const std::string& Path, const std::vector<TPiplRecord>& Records);

// A main window for one test, made as the program makes it and freed at the end.
class MainFormTest : public MainWindowTest {};

// Items after the first FixedCount items of a menu.
[[nodiscard]] std::vector<TMenuItem*> GeneratedItems(TMenuItem* Menu, int FixedCount);
[[nodiscard]] std::vector<std::string> Captions(const std::vector<TMenuItem*>& Items);
