/*
 * Support code for the search tests. UleadIni swaps the Windows folder's ulead32.ini for the given
 * bytes, then puts the old file back or deletes it. SearchTest checks in SetUp that no host key
 * exists yet, and in TearDown that the boxes shown since the last check are exactly the expected
 * ones. The remaining functions turn entry lists into comparable views or folder lists.
 */
#include "SearchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

// ---------------------------------------------------------------------------
// UleadIni

namespace {

// Reads in binary, so "\r\n" line ends come back unchanged. Returns false only when the file
// cannot be opened, which the constructor takes as "no earlier file".
bool readWhole(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    content = all.str();
    return true;
}

// Truncates first, so the file holds exactly the given bytes. It throws if the write fails.
void writeWhole(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string UleadIni::path() {
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\ulead32.ini";
}

// The earlier file must be read before it is overwritten; reversing these two lines would lose it.
UleadIni::UleadIni(const std::string& content) {
    hadFile_ = readWhole(path(), previous_);
    writeWhole(path(), content);
}

// Puts the old bytes back when a file was there before. Otherwise it removes the file the
// constructor made.
UleadIni::~UleadIni() {
    if (hadFile_)
        writeWhole(path(), previous_);
    else
        DeleteFileA(path().c_str());
}

// ---------------------------------------------------------------------------
// Message boxes

void PrintTo(const SeenBox& box, std::ostream* os) {
    *os << "{caption \"" << box.caption << "\", text \"" << box.text << "\"" << (box.owned ? ", owned" : "")
        << "}";
}

// ---------------------------------------------------------------------------
// SearchTest

std::vector<SeenBox> SearchTest::fresh() {
    const std::vector<TShownBox> all = boxes.Boxes();
    std::vector<SeenBox> seen;
    // Starts at checked_, so a box is returned only once, whether by checkBoxes or by takeBoxes.
    // The min keeps the start inside the list.
    for (std::size_t i = std::min(checked_, all.size()); i < all.size(); ++i)
        seen.push_back({all[i].Caption, all[i].Text("\n"), all[i].Owner != nullptr});
    checked_ = all.size();
    return seen;
}

void SearchTest::checkBoxes() {
    EXPECT_EQ(fresh(), expected_) << "message boxes";
    // Clearing the expected list lets a test check part-way through and then expect a new set of
    // boxes.
    expected_.clear();
}

std::vector<SeenBox> SearchTest::takeBoxes() { return fresh(); }

void SearchTest::SetUp() {
    static const char* const kHostKeys[] = {"HKLM\\SOFTWARE\\Adobe\\Photoshop",
                                            "HKLM\\SOFTWARE\\Adobe\\Photoshop Elements",
                                            "HKCU\\Software\\Adobe\\Photoshop Elements",
                                            "HKLM\\SOFTWARE\\Serif",
                                            "HKCU\\Software\\Megalux",
                                            "HKCU\\Software\\JASC",
                                            "HKCU\\Software\\Corel",
                                            "HKCU\\Software\\Computerinsel",
                                            "HKCU\\Software\\TarnwickSearchTest",
                                            "HKLM\\SOFTWARE\\TarnwickSearchTest"};
    // An assertion failing inside SetUp stops the test before its body runs.
    for (const char* key : kHostKeys)
        ASSERT_FALSE(TRegistrySandbox::KeyExists(key)) << key << " exists before the test";
}

void SearchTest::TearDown() { checkBoxes(); }

// ---------------------------------------------------------------------------
// Entries

void PrintTo(const EntryView& entry, std::ostream* os) {
    *os << "{" << entry.name << ", " << entry.version << ", \"" << entry.directory << "\", "
        << entry.pluginCount << "}";
}

std::vector<EntryView> viewOf(const PSPlugDirs& entries) {
    std::vector<EntryView> views;
    for (const PSPlugDir& entry : entries)
        views.push_back({entry.getName(), entry.getVersion(), entry.getDirectory(), entry.getPluginCount()});
    return views;
}

std::vector<std::string> foldersOf(const PSPlugDirs& entries) {
    std::vector<std::string> folders;
    for (const PSPlugDir& entry : entries) folders.push_back(entry.getDirectory());
    return folders;
}

// Each item is searched for after the previous match. For example, {b, d} in {a, b, c, d} finds b
// at 1 and then d at 3, so the result is true; {d, b} fails because b is searched for after 3. An
// empty part always gives true.
bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    auto at = whole.begin();
    for (const std::string& item : part) {
        at = std::find(at, whole.end(), item);
        if (at == whole.end()) return false;
        ++at;
    }
    return true;
}
