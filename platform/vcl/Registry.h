// Registry access: one open key at a time under a root, paths absolute from the root.
#pragma once

#include "vcl/Classes.h"

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    explicit TRegistry(REGSAM Access = KEY_ALL_ACCESS) : FAccess(Access) {}
    ~TRegistry() override { CloseKey(); }
    HKEY RootKey = HKEY_CURRENT_USER;
    // Opens Key (a leading backslash is allowed) with the access given at construction, or for
    // reading; never creates it. Opening replaces the key opened before.
    bool OpenKey(const std::string& Key, bool CanCreate = false);
    bool OpenKeyReadOnly(const std::string& Key);
    void CloseKey();
    [[nodiscard]] bool KeyExists(const std::string& Key);
    [[nodiscard]] bool ValueExists(const std::string& Name);
    [[nodiscard]] std::vector<std::string> GetKeyNames();
    // A text value; "" when missing. Another type raises "Invalid data type for '<name>'".
    [[nodiscard]] std::string ReadString(const std::string& Name);
    // Raises "Failed to set data for '<name>'" when the write fails.
    void WriteString(const std::string& Name, const std::string& Value);
    [[nodiscard]] HKEY CurrentKey() const { return FKey; }
private:
    bool Open(const std::string& Key, REGSAM Access, bool CanCreate);
    REGSAM FAccess;
    HKEY FKey = nullptr;
};
