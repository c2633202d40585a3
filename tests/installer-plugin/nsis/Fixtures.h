#pragma once
// Real fixtures in the Wine prefix: registry keys and plug-in folders that a
// test creates and removes again.

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "RegistrySandbox.h"
#include "TempFolder.h"

namespace nsis {

// A top-level window standing in for the installer's own, the owner of what the library shows.
class InstallerWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND installer = nullptr;
};

// Host installations as the searchers find them.
namespace hosts {
inline constexpr const char* kPhotoshopKey = "HKLM\\SOFTWARE\\Adobe\\Photoshop";
inline constexpr const char* kSerifKey = "HKLM\\SOFTWARE\\Serif\\PhotoPlus\\6.0\\Directories";
inline constexpr const char* kPhotoLineKey = "HKCU\\Software\\Computerinsel\\PhotoLine\\Settings";

// Photoshop of a version: default value of <version>\PluginPath (HKLM), in the given registry view.
void addPhotoshop(TRegistrySandbox& registry, const std::string& version, const std::string& folder,
                  REGSAM view = 0);
void addSerif(TRegistrySandbox& registry, const std::string& folder);
// PhotoLine keeps four characters in front of the folder (HKCU).
void addPhotoLine(TRegistrySandbox& registry, const std::string& folder);
}  // namespace hosts

}  // namespace nsis
