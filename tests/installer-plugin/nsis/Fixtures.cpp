#include "Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nsis {

RegistryFixture::~RegistryFixture() {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        HKEY key = nullptr;
        LSTATUS status = RegOpenKeyExA(it->root, it->path.c_str(), 0, KEY_ALL_ACCESS | it->view, &key);
        if (status == ERROR_SUCCESS) {
            status = RegDeleteTreeA(key, nullptr);
            RegCloseKey(key);
        }
        if (status == ERROR_SUCCESS) status = RegDeleteKeyExA(it->root, it->path.c_str(), it->view, 0);
        EXPECT_EQ(status, ERROR_SUCCESS) << "cannot remove fixture key " << it->path;
    }
}

HKEY RegistryFixture::open(HKEY root, const std::string& path, REGSAM view) {
    HKEY current = nullptr;
    std::string sofar;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        sofar = path.substr(0, end);
        HKEY next = nullptr;
        DWORD disposition = 0;
        const LSTATUS status = RegCreateKeyExA(root, sofar.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                               nullptr, &next, &disposition);
        if (current != nullptr) RegCloseKey(current);
        EXPECT_EQ(status, ERROR_SUCCESS) << "cannot create " << sofar;
        if (status != ERROR_SUCCESS) return nullptr;
        current = next;
        if (disposition == REG_CREATED_NEW_KEY) {
            bool covered = false;
            for (const Created& c : created_)
                if (c.root == root && c.view == view &&
                    sofar.compare(0, c.path.size() + 1, c.path + "\\") == 0)
                    covered = true;
            if (!covered) created_.push_back({root, sofar, view});
        }
        start = end + 1;
    }
    return current;
}

void RegistryFixture::createKey(HKEY root, const std::string& path, REGSAM view) {
    if (HKEY key = open(root, path, view)) RegCloseKey(key);
}

void RegistryFixture::setString(HKEY root, const std::string& path, const std::string& name,
                                const std::string& value, REGSAM view) {
    HKEY key = open(root, path, view);
    ASSERT_NE(key, nullptr);
    const LSTATUS status =
        RegSetValueExA(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    ASSERT_EQ(status, ERROR_SUCCESS);
}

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

void addPhotoshop(RegistryFixture& registry, const std::string& version, const std::string& folder,
                  REGSAM view) {
    registry.setString(HKEY_LOCAL_MACHINE, std::string(kPhotoshopKey) + "\\" + version + "\\PluginPath", "",
                       folder, view);
}

void addSerif(RegistryFixture& registry, const std::string& folder) {
    registry.setString(HKEY_LOCAL_MACHINE, kSerifKey, "PluginRootDir", folder);
}

void addPhotoLine(RegistryFixture& registry, const std::string& folder) {
    registry.setString(HKEY_CURRENT_USER, kPhotoLineKey, "PlugInPathNew1", "1234" + folder);
}

}  // namespace hosts
}  // namespace nsis
