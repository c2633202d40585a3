// Shared fixtures of the main-window tests: temporary folders, plug-in files made from our test
// plug-in with property lists of the test's choosing, the key state, the main window itself.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "MainUnit.h"
#include "VclTestSupport.h"

#include <ostream>

inline void PrintTo(const TRect& R, std::ostream* Out)
{
    *Out << "{" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << "}";
}

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    // The folder path without trailing backslash.
    [[nodiscard]] const std::string& Path() const { return FPath; }
    // Makes a subfolder (and its parents) and returns its path.
    std::string Sub(const std::string& Relative) const;
private:
    std::string FPath;
};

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

// Holds the given keys down in this thread's key state for its lifetime.
class TKeysDown {
public:
    explicit TKeysDown(std::initializer_list<int> Keys);
    ~TKeysDown();
    TKeysDown(const TKeysDown&) = delete;
    TKeysDown& operator=(const TKeysDown&) = delete;
private:
    BYTE FSaved[256];
};

// A main window for one test, made as the program makes it and freed at the end.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TMainForm* Form = nullptr;
};

// Items after the first FixedCount items of a menu.
[[nodiscard]] std::vector<TMenuItem*> GeneratedItems(TMenuItem* Menu, int FixedCount);
[[nodiscard]] std::vector<std::string> Captions(const std::vector<TMenuItem*>& Items);
