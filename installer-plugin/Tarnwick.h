#pragma once
// The installer plug-in's interface: the NSIS string stack, the state kept
// between installer calls, and the seven exports.

#include <cstddef>
#include <string>
#include <windows.h>

#include "PSPlugDir.h"

// One entry of the installer's string stack, one GlobalAlloc block.
struct stack_t {
    stack_t* next;
    char text[1];
};
static_assert(offsetof(stack_t, text) == sizeof(void*), "stack text follows the next pointer");

// Context of the latest export call, the library's module and its host list.
extern int g_stringsize;
extern stack_t** g_stacktop;
extern HINSTANCE g_hInstance;
extern PSPlugDirs g_plugDirs;

// Pops are taken into a buffer of this size: at most 1023 characters.
inline constexpr int kPopBufferSize = 1024;

// The top entry's text, taken off the stack; "" when there is no stack or it is empty.
[[nodiscard]] std::string popString();
// The same into a fixed buffer; allocates nothing, so an export can take all
// its arguments before anything can fail.
void popString(char (&buffer)[kPopBufferSize]) noexcept;
// Puts `text` on the stack, cut to g_stringsize - 1 characters.
void pushString(const std::string& text) noexcept;

// Display name / plug-in folder of the entry at a 1-based position (read like
// atoi), or "" for any other position.
[[nodiscard]] std::string GetDisplayName(const PSPlugDirs& dirs, const std::string& positionText);
[[nodiscard]] std::string GetPluginFolder(const PSPlugDirs& dirs, const std::string& positionText);

extern "C" {
__declspec(dllexport) void __cdecl NSISPopulateDirectoriesSingle(HWND, int, char*, stack_t**, void*);
__declspec(dllexport) void __cdecl NSISPopulateDirectoriesSingle64(HWND, int, char*, stack_t**, void*);
__declspec(dllexport) void __cdecl NSISPopulateDirectoriesMultiple(HWND, int, char*, stack_t**, void*);
__declspec(dllexport) void __cdecl NSISDetectPreviousInstall(HWND, int, char*, stack_t**, void*);
__declspec(dllexport) void __cdecl NSISDetectPhotoshopDirectory(HWND, int, char*, stack_t**, void*);
__declspec(dllexport) void __cdecl NSISGetDisplayName(HWND, int, char*, stack_t**, void*);
__declspec(dllexport) void __cdecl NSISGetPluginFolder(HWND, int, char*, stack_t**, void*);
}
