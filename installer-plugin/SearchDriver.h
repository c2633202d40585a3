#pragma once
// The search driver: runs the host searchers one after another while a small
// modeless wait dialog names the host being looked for, and gathers what they
// find into a list of host entries.
//
// Every searcher's result goes in front of what the list already holds, so the
// list reads in the reverse order of the searchers, and a second run puts its
// findings in front of the first run's.

#include <windows.h>

#include "PSPlugDir.h"

// Dialog template of the wait dialog in the library's resources, and its status control.
inline constexpr int kWaitDialogTemplateId = 101;
inline constexpr int kWaitStatusControlId = 1001;

// Runs the searchers of one mode into `target`. The 64-bit view mode searches
// PhotoLine 32 and then Photoshop (64-bit registry view) only; otherwise all
// eleven searchers run, `single` travelling to the three that take it.
// When the wait dialog cannot be created from `module`, nothing is searched.
void PopulateDirectories(HINSTANCE module, HWND owner, PSPlugDirs& target, bool single, bool view64);

void PopulateDirectoriesSingle(HINSTANCE module, HWND owner, PSPlugDirs& target);
void PopulateDirectoriesSingle64(HINSTANCE module, HWND owner, PSPlugDirs& target);
void PopulateDirectoriesMultiple(HINSTANCE module, HWND owner, PSPlugDirs& target);

// Puts `found`'s entries, in their order, in front of `target`'s entries.
void prependDirectories(PSPlugDirs& target, const PSPlugDirs& found);

// Dialog procedure of the wait dialog: WM_CLOSE ends and destroys it.
INT_PTR CALLBACK WaitDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
