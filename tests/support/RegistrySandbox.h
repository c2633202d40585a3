// Real registry keys for one test. A key is named with its root, "HKCU\Software\..." or
// "HKLM\SOFTWARE\...". The sandbox makes keys level by level and notes the topmost level that did not
// exist before; at the end it removes every noted key with all below it, and reports a key it cannot
// remove as a test failure.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class TRegistrySandbox {
public:
    TRegistrySandbox() = default;
    ~TRegistrySandbox();
    TRegistrySandbox(const TRegistrySandbox&) = delete;
    TRegistrySandbox& operator=(const TRegistrySandbox&) = delete;

    // View is 0 (this process's own registry view), KEY_WOW64_32KEY or KEY_WOW64_64KEY. Each of these
    // throws std::runtime_error when the registry refuses.
    void MakeKey(const std::string& Key, REGSAM View = 0);
    // Exactly the bytes of Data, with no terminator added. An empty Name is the key's default value.
    void SetRaw(const std::string& Key, const std::string& Name, DWORD Type, const std::string& Data, REGSAM View = 0);
    // A REG_SZ value stored with its terminating zero.
    void SetText(const std::string& Key, const std::string& Name, const std::string& Value, REGSAM View = 0);
    void SetNumber(const std::string& Key, const std::string& Name, DWORD Value, REGSAM View = 0);
    // A sub-key that enumeration lists but that cannot be opened: a link to a key that does not exist.
    void MakeDanglingLink(const std::string& Key);
    // Removes Key at the end as well, whoever makes it (the code under test, say).
    void Claim(const std::string& Key, REGSAM View = 0);

    [[nodiscard]] static bool KeyExists(const std::string& Key, REGSAM View = 0);
    // The value as text when it is REG_SZ, "<type N>" for another type, nothing when it is missing.
    [[nodiscard]] static std::optional<std::string> ReadText(const std::string& Key, const std::string& Name);
    // Removes Key with all below it, if it is there.
    static void DeleteKey(const std::string& Key);

    // The root of a key name, and in Path the rest; throws std::invalid_argument for a name without a root.
    [[nodiscard]] static HKEY Split(const std::string& Key, std::string& Path);

private:
    struct TNoted {
        HKEY Root;
        std::string Path;
        REGSAM View;
    };
    void Note(HKEY Root, const std::string& Path, REGSAM View);

    std::vector<TNoted> FNoted;
    std::vector<std::string> FLinks;
};
