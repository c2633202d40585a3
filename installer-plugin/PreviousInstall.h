#pragma once
// The previous-installation check: a registry value that marks an earlier
// installation of the product.

#include <string>
#include <windows.h>

// When the value `valueName` of the key `keyPath` (a registry path, default
// view) exists, tells the user in a box owned by `owner` that setup switches
// to update mode and gives the value's text; otherwise gives "" silently.
[[nodiscard]] std::string DetectPreviousInstall(HWND owner, const std::string& keyPath,
                                                const std::string& valueName, const std::string& productName);

// The box's caption and text for a product name.
[[nodiscard]] std::string previousInstallCaption(const std::string& productName);
[[nodiscard]] std::string previousInstallMessage(const std::string& productName);
