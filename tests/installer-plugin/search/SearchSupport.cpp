#include "SearchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// ---------------------------------------------------------------------------
// RegistrySandbox

namespace {

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '\\')) parts.push_back(part);
    return parts;
}

std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);

void deleteLinkKey(HKEY root, const std::string& path) {
    HKEY link = nullptr;
    if (RegOpenKeyExW(root, widen(path).c_str(), REG_OPTION_OPEN_LINK, DELETE | KEY_READ, &link) !=
        ERROR_SUCCESS)
        return;
    auto ntDeleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
    if (ntDeleteKey) ntDeleteKey(link);
    RegCloseKey(link);
}

}  // namespace

HKEY RegistrySandbox::rootOf(const std::string& path, std::string& rest) {
    rest = path.size() > 5 ? path.substr(5) : std::string();
    if (path.rfind("HKLM\\", 0) == 0) return HKEY_LOCAL_MACHINE;
    if (path.rfind("HKCU\\", 0) == 0) return HKEY_CURRENT_USER;
    throw std::invalid_argument("test registry path without a root: " + path);
}

void RegistrySandbox::createKey(const std::string& path, REGSAM view) {
    std::string rest;
    const HKEY root = rootOf(path, rest);
    std::string prefix;
    for (const std::string& part : splitPath(rest)) {
        prefix += (prefix.empty() ? "" : "\\") + part;
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, prefix.c_str(), 0, KEY_READ | view, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            continue;
        }
        if (RegCreateKeyExA(root, prefix.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create test key " + prefix);
        RegCloseKey(key);
        owned_.push_back({root, prefix, view});
    }
}

HKEY RegistrySandbox::openForWrite(const std::string& path, REGSAM view) {
    createKey(path, view);
    std::string rest;
    const HKEY root = rootOf(path, rest);
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, rest.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open test key " + path);
    return key;
}

void RegistrySandbox::setRaw(const std::string& path, const std::string& name, DWORD type,
                             const std::string& data, REGSAM view) {
    const HKEY key = openForWrite(path, view);
    const LONG rc = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw std::runtime_error("cannot set test value " + name);
}

void RegistrySandbox::setDword(const std::string& path, const std::string& name, DWORD value, REGSAM view) {
    setRaw(path, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value), view);
}

void RegistrySandbox::createDanglingLink(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    createKey(path.substr(0, cut));
    std::string rest;
    const HKEY root = rootOf(path, rest);
    HKEY link = nullptr;
    if (RegCreateKeyExW(root, widen(rest).c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &link, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create link key " + path);
    links_.push_back(path);
    const std::wstring target = L"\\Registry\\Machine\\Software\\TarnwickTestNoSuchKey";
    const LONG rc =
        RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                       static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    RegCloseKey(link);
    if (rc != ERROR_SUCCESS) throw std::runtime_error("cannot point link key " + path);
}

RegistrySandbox::~RegistrySandbox() {
    for (const std::string& link : links_) {
        std::string rest;
        deleteLinkKey(rootOf(link, rest), rest);
    }
    // Deepest first, so that a parent's delete finds its owned children gone.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) {
        const std::size_t cut = it->path.rfind('\\');
        const std::string parentPath = cut == std::string::npos ? std::string() : it->path.substr(0, cut);
        const std::string leaf = cut == std::string::npos ? it->path : it->path.substr(cut + 1);
        HKEY parent = nullptr;
        if (RegOpenKeyExA(it->root, parentPath.c_str(), 0, KEY_ALL_ACCESS | it->view, &parent) !=
            ERROR_SUCCESS)
            continue;
        RegDeleteTreeA(parent, leaf.c_str());
        RegCloseKey(parent);
    }
}

// ---------------------------------------------------------------------------
// TempTree

namespace {

void makeFolders(const std::string& path) {
    for (std::size_t pos = path.find('\\', 3);; pos = path.find('\\', pos + 1)) {
        CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
        if (pos == std::string::npos) break;
    }
}

}  // namespace

TempTree::TempTree() {
    static int serial = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ =
        std::string(temp) + "tws-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    makeFolders(path_);
}

TempTree::~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}

void TempTree::file(const std::string& relative) const {
    const std::string full = at(relative);
    makeFolders(full.substr(0, full.rfind('\\')));
    const HANDLE file =
        CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create test file " + full);
    CloseHandle(file);
}

void TempTree::dir(const std::string& relative) const { makeFolders(at(relative)); }

// ---------------------------------------------------------------------------
// UleadIni

namespace {

bool readWhole(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    content = all.str();
    return true;
}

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

UleadIni::UleadIni(const std::string& content) {
    hadFile_ = readWhole(path(), previous_);
    writeWhole(path(), content);
}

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
    for (std::size_t i = std::min(checked_, all.size()); i < all.size(); ++i)
        seen.push_back({all[i].Caption, all[i].Text("\n"), all[i].Owner != nullptr});
    checked_ = all.size();
    return seen;
}

void SearchTest::checkBoxes() {
    EXPECT_EQ(fresh(), expected_) << "message boxes";
    expected_.clear();
}

std::vector<SeenBox> SearchTest::takeBoxes() { return fresh(); }

void SearchTest::SetUp() {
    static const char* const kHostKeys[][2] = {{"HKLM", "SOFTWARE\\Adobe\\Photoshop"},
                                               {"HKLM", "SOFTWARE\\Adobe\\Photoshop Elements"},
                                               {"HKCU", "Software\\Adobe\\Photoshop Elements"},
                                               {"HKLM", "SOFTWARE\\Serif"},
                                               {"HKCU", "Software\\Megalux"},
                                               {"HKCU", "Software\\JASC"},
                                               {"HKCU", "Software\\Corel"},
                                               {"HKCU", "Software\\Computerinsel"},
                                               {"HKCU", "Software\\TarnwickSearchTest"},
                                               {"HKLM", "SOFTWARE\\TarnwickSearchTest"}};
    for (const auto& [root, path] : kHostKeys) {
        HKEY key = nullptr;
        const HKEY rootKey = std::string(root) == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        const bool present = RegOpenKeyExA(rootKey, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (present) RegCloseKey(key);
        ASSERT_FALSE(present) << root << "\\" << path << " exists before the test";
    }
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

bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    auto at = whole.begin();
    for (const std::string& item : part) {
        at = std::find(at, whole.end(), item);
        if (at == whole.end()) return false;
        ++at;
    }
    return true;
}
