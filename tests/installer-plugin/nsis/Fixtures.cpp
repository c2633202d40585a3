#include "Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nsis {

void InstallerWindowTest::SetUp() {
    installer = CreateWindowExA(0, "STATIC", "installer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(installer, nullptr);
}

void InstallerWindowTest::TearDown() { DestroyWindow(installer); }

TempFolder::TempFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "tarnwick-" + name + "-" + std::to_string(GetCurrentProcessId());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::addFile(const std::string& relative) const {
    const std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    HANDLE h = CreateFileA(file.string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

namespace hosts {

void addPhotoshop(TRegistrySandbox& registry, const std::string& version, const std::string& folder,
                  REGSAM view) {
    registry.SetText(std::string(kPhotoshopKey) + "\\" + version + "\\PluginPath", "", folder, view);
}

void addSerif(TRegistrySandbox& registry, const std::string& folder) {
    registry.SetText(kSerifKey, "PluginRootDir", folder);
}

void addPhotoLine(TRegistrySandbox& registry, const std::string& folder) {
    registry.SetText(kPhotoLineKey, "PlugInPathNew1", "1234" + folder);
}

}  // namespace hosts
}  // namespace nsis
