/*
 * Creates and removes real registry keys for tests. MakeKey creates each level of a path but notes
 * only the levels it created new, and Note skips any path lying under one already noted. SetRaw
 * and its wrappers make the key first. The destructor deletes the link keys first, then removes
 * the noted keys newest first together with their subtrees, checking each result as a test
 * expectation.
 */
#include "RegistrySandbox.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "win32/WinHandles.h"

namespace {

// Widens byte by byte, so only ASCII text comes out as the same characters.
std::wstring Widen(const std::string& Text)
{
    return std::wstring(Text.begin(), Text.end());
}

// Link keys are removed by the native call: the registry functions would follow the link instead.
void DeleteLinkKey(HKEY Root, const std::string& Path)
{
    HKEY opened = nullptr;
    // REG_OPTION_OPEN_LINK opens the link key itself rather than its target. A failed open leaves
    // nothing to delete.
    if (RegOpenKeyExW(Root, Widen(Path).c_str(), REG_OPTION_OPEN_LINK, DELETE | KEY_READ, &opened) != ERROR_SUCCESS)
        return;
    const win32::RegKey link(opened);
    using TNtDeleteKey = LONG(WINAPI*)(HANDLE);
    auto ntDeleteKey = reinterpret_cast<TNtDeleteKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
    if (ntDeleteKey)
        ntDeleteKey(link.get());
}

// The registry's result of removing Root\Path with all below it; success when it was not there.
LONG RemoveTree(HKEY Root, const std::string& Path, REGSAM View)
{
    win32::RegKey key;
    LONG status = win32::openKey(key, Root, Path.c_str(), KEY_ALL_ACCESS | View);
    if (status == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (status == ERROR_SUCCESS)
        status = RegDeleteTreeA(key.get(), nullptr);
    // The handle is closed before the key is deleted by name, so this function keeps no handle
    // open on it.
    key.reset();
    if (status == ERROR_SUCCESS)
        status = RegDeleteKeyExA(Root, Path.c_str(), View, 0);
    return status;
}

}  // namespace

HKEY TRegistrySandbox::Split(const std::string& Key, std::string& Path)
{
    // rfind at position 0 tests for a prefix. Both prefixes are five characters long, so
    // HKCU\Software\X gives HKEY_CURRENT_USER with Path Software\X.
    const HKEY root = Key.rfind("HKCU\\", 0) == 0   ? HKEY_CURRENT_USER
                      : Key.rfind("HKLM\\", 0) == 0 ? HKEY_LOCAL_MACHINE
                                                    : nullptr;
    if (!root)
        throw std::invalid_argument("test registry key without a root: " + Key);
    Path = Key.substr(5);
    return root;
}

void TRegistrySandbox::Note(HKEY Root, const std::string& Path, REGSAM View)
{
    // Skips a path equal to or below one already noted with the same root and view, since removing
    // that one removes this too. The trailing backslash keeps Software\AB from matching
    // Software\A. An earlier entry lying below a later one is already gone when its turn comes,
    // which RemoveTree counts as success.
    for (const TNoted& noted : FNoted)
        if (noted.Root == Root && noted.View == View &&
            (Path == noted.Path || Path.compare(0, noted.Path.size() + 1, noted.Path + "\\") == 0))
            return;
    FNoted.push_back({Root, Path, View});
}

void TRegistrySandbox::MakeKey(const std::string& Key, REGSAM View)
{
    std::string path;
    const HKEY root = Split(Key, path);
    // Walks every prefix that ends at a backslash, then the whole path: Software\A\B gives
    // Software, Software\A, Software\A\B. Only the topmost newly created level stays noted,
    // because Note drops the deeper ones.
    for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
        const std::string level = path.substr(0, end);
        win32::RegKey made;
        DWORD disposition = 0;
        if (win32::createKey(made, root, level.c_str(), KEY_ALL_ACCESS | View, &disposition) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create test key " + level);
        if (disposition == REG_CREATED_NEW_KEY)
            Note(root, level, View);
        if (end == std::string::npos)
            break;
    }
}

void TRegistrySandbox::SetRaw(const std::string& Key, const std::string& Name, DWORD Type, const std::string& Data,
                              REGSAM View)
{
    MakeKey(Key, View);
    std::string path;
    const HKEY root = Split(Key, path);
    win32::RegKey key;
    // MakeKey closes each handle it creates, so the key is opened again to write into it.
    if (win32::openKey(key, root, path.c_str(), KEY_ALL_ACCESS | View) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open test key " + Key);
    if (RegSetValueExA(key.get(), Name.empty() ? nullptr : Name.c_str(), 0, Type,
                       reinterpret_cast<const BYTE*>(Data.data()), static_cast<DWORD>(Data.size())) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set test value " + Key + "\\" + Name);
}

void TRegistrySandbox::SetText(const std::string& Key, const std::string& Name, const std::string& Value, REGSAM View)
{
    SetRaw(Key, Name, REG_SZ, std::string(Value.c_str(), Value.size() + 1), View);
}

void TRegistrySandbox::SetNumber(const std::string& Key, const std::string& Name, DWORD Value, REGSAM View)
{
    // The DWORD's own four bytes, in memory order.
    SetRaw(Key, Name, REG_DWORD, std::string(reinterpret_cast<const char*>(&Value), sizeof Value), View);
}

void TRegistrySandbox::MakeDanglingLink(const std::string& Key)
{
    // The parent is made in this process's own view. The link itself is not noted but listed in
    // FLinks, because removing it needs the native call. REG_OPTION_VOLATILE keeps it from
    // outliving a restart.
    MakeKey(Key.substr(0, Key.rfind('\\')));
    std::string path;
    const HKEY root = Split(Key, path);
    HKEY created = nullptr;
    if (RegCreateKeyExW(root, Widen(path).c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &created, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create link key " + Key);
    const win32::RegKey link(created);
    // Recorded before the target is set, so a link that was made but never pointed is still
    // deleted at the end.
    FLinks.push_back(Key);
    // REG_LINK data is a native registry path in UTF-16, stored without a terminating zero, with
    // its size given in bytes.
    const std::wstring target = L"\\Registry\\Machine\\Software\\OrvellaTestNoSuchKey";
    if (RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                       static_cast<DWORD>(target.size() * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot point link key " + Key);
}

void TRegistrySandbox::Claim(const std::string& Key, REGSAM View)
{
    std::string path;
    const HKEY root = Split(Key, path);
    Note(root, path, View);
}

bool TRegistrySandbox::KeyExists(const std::string& Key, REGSAM View)
{
    std::string path;
    const HKEY root = Split(Key, path);
    win32::RegKey key;
    return win32::openKey(key, root, path.c_str(), KEY_READ | View) == ERROR_SUCCESS;
}

std::optional<std::string> TRegistrySandbox::ReadText(const std::string& Key, const std::string& Name)
{
    std::string path;
    const HKEY root = Split(Key, path);
    // One byte less than the buffer is offered, so a value that fills it without its own zero
    // still ends in the buffer's last zero. A longer value fails and reads as missing.
    // RRF_NOEXPAND reports REG_EXPAND_SZ by its type instead of expanding it.
    char text[4096] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    if (RegGetValueA(root, path.c_str(), Name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_SZ)
        return "<type " + std::to_string(type) + ">";
    return std::string(text);
}

void TRegistrySandbox::DeleteKey(const std::string& Key)
{
    std::string path;
    const HKEY root = Split(Key, path);
    // Uses this process's own view and ignores the result, so a key that cannot be removed goes
    // unreported.
    RemoveTree(root, path, 0);
}

TRegistrySandbox::~TRegistrySandbox()
{
    // Link keys are deleted before the trees that hold them, since RemoveTree would act through a
    // link.
    for (const std::string& link : FLinks) {
        std::string path;
        DeleteLinkKey(Split(link, path), path);
    }
    for (auto it = FNoted.rbegin(); it != FNoted.rend(); ++it)
        EXPECT_EQ(RemoveTree(it->Root, it->Path, it->View), ERROR_SUCCESS) << "cannot remove test key " << it->Path;
}
