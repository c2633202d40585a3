/*
 * Gives the tests a plain STATIC top-level window to own the library's boxes, made in SetUp and
 * destroyed in TearDown. It also writes host entries through a TRegistrySandbox in the layouts the
 * searchers read.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace nsis {

void InstallerWindowTest::SetUp() {
    installer = CreateWindowExA(0, "STATIC", "installer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    // A fatal failure here makes gtest skip the test body, so no test runs with a null owner
    // window.
    ASSERT_NE(installer, nullptr);
}

void InstallerWindowTest::TearDown() { DestroyWindow(installer); }

namespace hosts {

void addPhotoshop(TRegistrySandbox& registry, const std::string& version, const std::string& folder,
                  REGSAM view) {
    registry.SetText(std::string(kPhotoshopKey) + "\\" + version + "\\PluginPath", "", folder, view);
}

void addSerif(TRegistrySandbox& registry, const std::string& folder) {
    registry.SetText(kSerifKey, "PluginRootDir", folder);
}

void addPhotoLine(TRegistrySandbox& registry, const std::string& folder) {
    // The "1234" only fills the four leading characters, so the reader must skip exactly four to
    // reach the folder.
    registry.SetText(kPhotoLineKey, "PlugInPathNew1", "1234" + folder);
}

}  // namespace hosts
}  // namespace nsis
