#pragma once
// Real fixtures in the Wine prefix: registry keys and plug-in folders that a
// test creates and removes again.

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

namespace nsis {

// Registry values created by one test. Every key path is created level by
// level; the topmost level that did not exist before is deleted with all
// below it when the fixture goes.
class RegistryFixture {
public:
    RegistryFixture() = default;
    RegistryFixture(const RegistryFixture&) = delete;
    RegistryFixture& operator=(const RegistryFixture&) = delete;
    ~RegistryFixture();

    // Sets a string value (an empty name sets the key's default value). `view` is 0 (this process's
    // own registry view), KEY_WOW64_32KEY or KEY_WOW64_64KEY.
    void setString(HKEY root, const std::string& path, const std::string& name, const std::string& value,
                   REGSAM view = 0);
    void createKey(HKEY root, const std::string& path, REGSAM view = 0);

private:
    HKEY open(HKEY root, const std::string& path, REGSAM view);

    struct Created {
        HKEY root;
        std::string path;
        REGSAM view;
    };
    std::vector<Created> created_;
};

// A top-level window standing in for the installer's own, the owner of what the library shows.
class InstallerWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND installer = nullptr;
};

// A fresh folder under the temporary folder, removed with its content.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    // Folder path without a closing backslash.
    [[nodiscard]] const std::string& path() const { return path_; }
    // Creates an empty file (with sub-folders) below the folder.
    void addFile(const std::string& relative) const;

private:
    std::string path_;
};

// Host installations as the searchers find them.
namespace hosts {
inline constexpr const char* kPhotoshopKey = "SOFTWARE\\Adobe\\Photoshop";
inline constexpr const char* kSerifKey = "SOFTWARE\\Serif\\PhotoPlus\\6.0\\Directories";
inline constexpr const char* kPhotoLineKey = "Software\\Computerinsel\\PhotoLine\\Settings";

// Photoshop of a version: default value of <version>\PluginPath (HKLM), in the given registry view.
void addPhotoshop(RegistryFixture& registry, const std::string& version, const std::string& folder,
                  REGSAM view = 0);
void addSerif(RegistryFixture& registry, const std::string& folder);
// PhotoLine keeps four characters in front of the folder (HKCU).
void addPhotoLine(RegistryFixture& registry, const std::string& folder);
}  // namespace hosts

}  // namespace nsis
