#pragma once
// Fixtures for the searcher tests: registry keys, folder trees and the ini
// file are made for real in the Wine prefix and removed afterwards; message
// boxes are real and answered by a watcher thread.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>
#include <windows.h>

#include "AllocationFailure.h"
#include "BoxWatcher.h"
#include "PSPlugDir.h"
#include "RegistrySandbox.h"
#include "TempFolder.h"

// ---------------------------------------------------------------------------
// Files

// "ulead32.ini" in the Windows folder, written with exactly the given bytes;
// a file that was there before is put back afterwards.
class UleadIni {
public:
    explicit UleadIni(const std::string& content);
    UleadIni(const UleadIni&) = delete;
    UleadIni& operator=(const UleadIni&) = delete;
    ~UleadIni();

    [[nodiscard]] static std::string path();

private:
    bool hadFile_ = false;
    std::string previous_;
};

// ---------------------------------------------------------------------------
// Message boxes

// A box as the checks compare it: its static texts joined by line breaks.
struct SeenBox {
    std::string caption;
    std::string text;
    bool owned = false;  // the box had an owner window
    bool operator==(const SeenBox& other) const {
        return caption == other.caption && text == other.text && owned == other.owned;
    }
};
void PrintTo(const SeenBox& box, std::ostream* os);

// Base fixture: a registry sandbox, a box watcher, and at the end a check
// that exactly the expected boxes appeared.
class SearchTest : public testing::Test {
protected:
    // Refuses to run on a prefix that already holds keys of the hosts (left
    // over from an interrupted run, say): results would not be the test's own.
    void SetUp() override;
    void TearDown() override;
    void expectBox(const std::string& operation, const std::string& text) {
        expected_.push_back({"C++ Exception: " + operation, text, false});
    }
    // Checks (and consumes) the boxes expected so far.
    void checkBoxes();
    // Boxes shown since the last check, consumed without comparing.
    [[nodiscard]] std::vector<SeenBox> takeBoxes();

    TRegistrySandbox reg;
    TBoxWatcher boxes{TBoxWatcher::FirstButton()};

private:
    [[nodiscard]] std::vector<SeenBox> fresh();

    std::vector<SeenBox> expected_;
    std::size_t checked_ = 0;
};

// ---------------------------------------------------------------------------
// Host entries

struct EntryView {
    std::string name;
    double version;
    std::string directory;
    int pluginCount;
    bool operator==(const EntryView& other) const {
        return name == other.name && version == other.version && directory == other.directory &&
               pluginCount == other.pluginCount;
    }
};
void PrintTo(const EntryView& entry, std::ostream* os);

[[nodiscard]] std::vector<EntryView> viewOf(const PSPlugDirs& entries);

// Runs `call` again and again, failing its first, second, third ...
// allocation, until a run passes without a failure. `each(result, fired, n)`
// sees every run.
template <class Call, class Each>
void sweepAllocationFailures(Call call, Each each, int limit = 3000) {
    for (int n = 1; n <= limit; ++n) {
        decltype(call()) result{};
        bool fired = false;
        {
            alloc_failure::Scope failing(n);
            result = call();
            fired = alloc_failure::fired();
        }
        each(result, fired, n);
        if (!fired) return;
    }
    ADD_FAILURE() << "the allocation sweep did not end";
}

// Folder names of entries, for order checks.
[[nodiscard]] std::vector<std::string> foldersOf(const PSPlugDirs& entries);

// Whether `part` is `whole` with some elements left out, order kept.
[[nodiscard]] bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole);
