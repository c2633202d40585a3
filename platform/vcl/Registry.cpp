/*
 * Holds one open registry key under RootKey. Open opens or creates a key and swaps it in only on
 * success, so a failed open leaves the earlier key open. KeyExists works from the root, while
 * value queries, reads, writes and key listing use the current key. Without a current key, reads
 * give "", false or an empty list, and WriteString throws.
 */
#include "vcl/Registry.h"

#include <algorithm>

// Drops any leading backslashes, so "\\Software\\X" becomes "Software\\X".
static std::string Relative(const std::string& Key)
{
    size_t i = 0;
    while (i < Key.size() && Key[i] == '\\')
        ++i;
    return Key.substr(i);
}

bool TRegistry::Open(const std::string& Key, REGSAM Access, bool CanCreate)
{
    HKEY key = nullptr;
    const std::string path = Relative(Key);
    LONG rc;
    if (CanCreate)
        rc = RegCreateKeyExA(RootKey, path.c_str(), 0, nullptr, 0, Access, nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExA(RootKey, path.c_str(), 0, Access, &key);
    if (rc != ERROR_SUCCESS)
        return false;
    // The old key is closed only once the new one has opened.
    CloseKey();
    FKey = key;
    return true;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate)
{
    return Open(Key, FAccess, CanCreate);
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key)
{
    return Open(Key, KEY_READ, false);
}

void TRegistry::CloseKey()
{
    if (FKey) {
        RegCloseKey(FKey);
        FKey = nullptr;
    }
}

bool TRegistry::KeyExists(const std::string& Key)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(RootKey, Relative(Key).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool TRegistry::ValueExists(const std::string& Name)
{
    return FKey && RegQueryValueExA(FKey, Name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::vector<std::string> TRegistry::GetKeyNames()
{
    std::vector<std::string> names;
    if (!FKey)
        return names;
    // A name that overflows the 256-byte buffer returns ERROR_MORE_DATA and is skipped; any other
    // error ends the listing. On success len excludes the terminating zero.
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD len = sizeof name;
        const LONG rc = RegEnumKeyExA(FKey, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_SUCCESS)
            names.emplace_back(name, len);
        else if (rc != ERROR_MORE_DATA)
            break;
    }
    return names;
}

std::string TRegistry::ReadString(const std::string& Name)
{
    if (!FKey)
        return "";
    DWORD type = 0, size = 0;
    // This first query passes no buffer and only learns the type and the size in bytes.
    if (RegQueryValueExA(FKey, Name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return "";
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(Format("Invalid data type for '%s'", Name.c_str()));
    // One extra zero byte ends the text even when the stored data has no terminator.
    std::string value(size + 1, '\0');
    if (RegQueryValueExA(FKey, Name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return "";
    // The text ends at its first zero, whatever the stored value carries after it.
    value.resize(std::min<size_t>(size, value.size()));
    return value.substr(0, value.find('\0'));
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value)
{
    // The size counts the terminating zero that REG_SZ data carries.
    if (!FKey || RegSetValueExA(FKey, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                                static_cast<DWORD>(Value.size() + 1)) != ERROR_SUCCESS)
        throw ERegistryException(Format("Failed to set data for '%s'", Name.c_str()));
}
