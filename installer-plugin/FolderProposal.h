#pragma once
// The plug-in folder proposal: asks whether to search, searches every known
// host into a list of its own, warns when nothing is found, falls back to the
// installer's default folder and picks the preferred folder.

#include <string>
#include <windows.h>

// Host name of the fallback entry made from the installer's default folder.
inline constexpr const char* kDefaultHostName = "Default";

// Support address named in the "no compatible program" warning; a build setting.
#ifndef TARNWICK_SUPPORT_EMAIL
#define TARNWICK_SUPPORT_EMAIL "support@talvenor.example"
#endif

// The proposed folder, or "" after a failure (shown in a box owned by `owner`,
// "C++ Exception: DetectInstallDir"). `module` holds the wait dialog template.
[[nodiscard]] std::string DetectInstallDir(HINSTANCE module, HWND owner, const std::string& defaultFolder);

// Texts and captions of the two boxes.
[[nodiscard]] std::string searchQuestionText();
[[nodiscard]] std::string noHostWarningText();
inline constexpr const char* kSearchQuestionCaption = "Search for plug-in folder?";
inline constexpr const char* kNoHostWarningCaption = "Do you have a compatible program?";
